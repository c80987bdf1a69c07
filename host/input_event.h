// One mouse or keyboard event as it reached the editor, from whichever road it took: a message
// posted to one of its windows, a record given to SendInput, or the off-screen input queue.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "winapi/input.h"
#include "winapi/sim/desktop.h"

namespace demo_host {

struct InputEvent {
  std::string type;         // mousemove, mousedown, mouseup, wheel, keydown, keyup
  bool positioned = false;  // x and y hold where it landed
  int x = 0, y = 0;
  int button = 0;   // 2: the right button
  int keyCode = 0;  // the virtual key of keydown and keyup
  int wheel = 0;    // the wheel amount as the platform has it (positive: away from the user)

  // A short text for the editor's console.
  std::string Describe() const;
};

// Client coordinates of the window the message was posted to; nothing for other messages.
std::optional<InputEvent> EventFromMessage(const WinSimMessage& message);

// Screen coordinates for mouse records with an absolute position on a screen of that size.
std::optional<InputEvent> EventFromSentInput(const INPUT& input, int screenWidth, int screenHeight);

// An event of the page's data channel (x and y in the pushed frame's pixels); nothing for
// heartbeats and everything else that is not an input event.
std::optional<InputEvent> EventFromJson(std::string_view text);

}  // namespace demo_host
