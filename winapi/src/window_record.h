// One top-level window of the simulated desktop. Everything about a window that any API answers
// lives here; a field added for a new API takes a default initialiser, so windows made by older
// callers keep the plain behaviour.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "winapi/sim/desktop.h"
#include "window_management.h"

namespace winapi_impl {

struct WindowRecord {
  HWND handle = nullptr;  // set by Desktop::Add
  DWORD processId = 0;
  DWORD threadId = 0;
  std::string className;
  std::string title;  // ANSI
  RECT windowRect{};  // screen coordinates, frame included
  RECT clientRect{};  // screen coordinates
  bool visible = true;

  // Client-area pixels, clientWidth x clientHeight, top-down rows without gaps.
  std::vector<WinSimPixel> pixels;
  WinSimPixel fillColour = 0;
  WinSimPixel frameColour = 0;

  std::deque<WinSimMessage> posted;  // PostMessageW, oldest first
  WindowManagement manage;

  LONG ClientWidth() const { return clientRect.right - clientRect.left; }
  LONG ClientHeight() const { return clientRect.bottom - clientRect.top; }
  // Moves the window; the pixels keep their top-left part and new ones take fillColour.
  void SetRects(const RECT& window, const RECT& client);
};

}  // namespace winapi_impl
