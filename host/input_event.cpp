/*
 * Brings three forms of input, window messages, SendInput records and JSON texts, to one event
 * type. Each converter returns nothing for what it doesn't recognise, and marks an event as
 * positioned only when its source gives a usable point. Coordinates stay in the source's own space
 * (client, screen or pushed frame), so the caller has to know which converter made the event.
 */
#include "input_event.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "winapi/window_types.h"

namespace demo_host {
namespace {

InputEvent Positioned(const char* type, LPARAM lParam, int button = 0) {
  InputEvent event;
  event.type = type;
  event.positioned = true;
  // The low and high words are signed: 0xFFFF is -1, a point just left of or above the client
  // area, not 65535.
  event.x = static_cast<int16_t>(LOWORD(lParam));
  event.y = static_cast<int16_t>(HIWORD(lParam));
  event.button = button;
  return event;
}

InputEvent Key(const char* type, int keyCode) {
  InputEvent event;
  event.type = type;
  event.keyCode = keyCode;
  return event;
}

// Where the platform lands an absolute coordinate of 0..65535: value x size / 65536, rounded down.
int FromNormalised(LONG value, int size) {
  // Widened to 64 bits first so that the product can't overflow. On a 1920 pixel wide screen 32768
  // gives 960 and 65535 gives 1919, so the top of the range still lands on the last pixel.
  return static_cast<int>((static_cast<int64_t>(value) * size) >> 16);
}

}  // namespace

std::string InputEvent::Describe() const {
  std::string text = type;
  if (type == "keydown" || type == "keyup") {
    text += " key " + std::to_string(keyCode);
    // Only codes in the printable ASCII range are also shown as a character: 65 reads "key 65
    // 'A'", 13 just "key 13".
    if (keyCode >= 0x20 && keyCode < 0x7F)
      text += std::string(" '") + static_cast<char>(keyCode) + "'";
  } else if (type == "wheel") {
    text += " " + std::to_string(wheel);
  }
  if (positioned) text += " at " + std::to_string(x) + "," + std::to_string(y);
  if (button == 2) text += " right";
  return text;
}

std::optional<InputEvent> EventFromMessage(const WinSimMessage& message) {
  switch (message.message) {
    case WM_MOUSEMOVE:
      return Positioned("mousemove", message.lParam);
    case WM_LBUTTONDOWN:
      return Positioned("mousedown", message.lParam);
    case WM_RBUTTONDOWN:
      return Positioned("mousedown", message.lParam, 2);
    case WM_LBUTTONUP:
      return Positioned("mouseup", message.lParam);
    case WM_RBUTTONUP:
      return Positioned("mouseup", message.lParam, 2);
    // Left without a position: for this message lParam holds screen coordinates, while the other
    // mouse messages carry client ones.
    case WM_MOUSEWHEEL: {
      InputEvent event;
      event.type = "wheel";
      // The high word is a signed amount: 0xFF88 is -120, a turn towards the user.
      event.wheel = static_cast<int16_t>(HIWORD(message.wParam));
      return event;
    }
    case WM_KEYDOWN:
      return Key("keydown", static_cast<int>(message.wParam));
    case WM_KEYUP:
      return Key("keyup", static_cast<int>(message.wParam));
    default:
      return std::nullopt;
  }
}

std::optional<InputEvent> EventFromSentInput(const INPUT& input, int screenWidth,
                                             int screenHeight) {
  if (input.type == INPUT_KEYBOARD)
    return Key(input.ki.dwFlags & KEYEVENTF_KEYUP ? "keyup" : "keydown", input.ki.wVk);
  if (input.type != INPUT_MOUSE) return std::nullopt;
  const DWORD flags = input.mi.dwFlags;
  InputEvent event;
  // Tested before the buttons, so a record with the wheel flag is a wheel event whatever else it
  // carries.
  if (flags & MOUSEEVENTF_WHEEL) {
    event.type = "wheel";
    event.wheel = static_cast<int32_t>(input.mi.mouseData);
    return event;
  }
  // One record can combine flags. A press wins over a release, and a release over a move, so an
  // absolute move with a left press becomes one mousedown at that point.
  event.type = flags & (MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_RIGHTDOWN) ? "mousedown"
               : flags & (MOUSEEVENTF_LEFTUP | MOUSEEVENTF_RIGHTUP)   ? "mouseup"
                                                                      : "mousemove";
  event.button = flags & (MOUSEEVENTF_RIGHTDOWN | MOUSEEVENTF_RIGHTUP) ? 2 : 0;
  // A relative move gives only a distance, so the event then stays unpositioned.
  if (flags & MOUSEEVENTF_ABSOLUTE) {
    event.positioned = true;
    event.x = FromNormalised(input.mi.dx, screenWidth);
    event.y = FromNormalised(input.mi.dy, screenHeight);
  }
  return event;
}

std::optional<InputEvent> EventFromJson(std::string_view text) {
  // With exceptions off, malformed text yields a discarded value, which is not an object and so
  // ends at the next check.
  const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  // A member that is missing or not a number counts as 0. Fractions are cut towards zero: 12.9
  // gives 12 and -0.5 gives 0.
  const auto member = [&json](const char* name) {
    const auto found = json.find(name);
    if (found == json.end() || !found->is_number()) return 0;
    // Clamped first: a double outside the int range has no int value.
    return static_cast<int>(std::trunc(std::clamp(found->get<double>(), -1e9, 1e9)));
  };
  const auto type = json.find("type");
  if (type == json.end() || !type->is_string()) return std::nullopt;
  InputEvent event;
  event.type = type->get<std::string>();
  if (event.type == "mousemove" || event.type == "mousedown" || event.type == "mouseup") {
    event.positioned = true;
    event.x = member("x");
    event.y = member("y");
    event.button = member("button");
  } else if (event.type == "wheel") {
    // Unlike the other mouse events, which count as positioned even without coordinates, a wheel
    // event needs both members present.
    event.positioned = json.contains("x") && json.contains("y");
    event.x = member("x");
    event.y = member("y");
    // The page's deltaY grows when scrolling down, the platform's amount when turning away from
    // the user, so 120 becomes -120. The clamp in member keeps the negation in range.
    event.wheel = -member("deltaY");
  } else if (event.type == "keydown" || event.type == "keyup") {
    event.keyCode = member("keyCode");
  } else {
    return std::nullopt;
  }
  return event;
}

}  // namespace demo_host
