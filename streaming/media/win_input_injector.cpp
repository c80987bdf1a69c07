#include "media/win_input_injector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "json_fields.h"
#include "media/media_factories.h"

namespace vistrel {
namespace {

constexpr int32_t kRightButton = 2;
constexpr int32_t kFallbackScreenWidth = 1920;
constexpr int32_t kFallbackScreenHeight = 1080;

LPARAM Position(int32_t x, int32_t y) {
  DWORD packed = (static_cast<DWORD>(static_cast<uint16_t>(y)) << 16) |
                 static_cast<DWORD>(static_cast<uint16_t>(x));
  return static_cast<LPARAM>(packed);
}

bool IsRight(const std::string& json) {
  return ToInt32(JsonGetDouble(json, "button", 0.0)) == kRightButton;
}

int32_t WheelDelta(const std::string& json) {
  // The platform counts the wheel the other way round from the page.
  int32_t delta = ToInt32(JsonGetDouble(json, "deltaY", 0.0));
  return delta == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max()
                                                      : -delta;
}

void SendMouse(LONG dx, LONG dy, DWORD data, DWORD flags) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = dx;
  input.mi.dy = dy;
  input.mi.mouseData = data;
  input.mi.dwFlags = flags;
  SendInput(1, &input, sizeof(INPUT));
}

void SendKey(WORD key, DWORD flags) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.dwFlags = flags;
  SendInput(1, &input, sizeof(INPUT));
}

}  // namespace

int32_t ToInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
    return std::numeric_limits<int32_t>::min();
  }
  if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
    return std::numeric_limits<int32_t>::max();
  }
  return static_cast<int32_t>(value);
}

LONG NormalisedCoordinate(int32_t pixel, int32_t size) {
  // Windows lands on value x size / 65536 rounded down; the smallest value that reaches the pixel
  // is its start rounded up. Points off the screen stay off it, within the 32-bit range.
  int64_t start = int64_t{pixel} * 65536;
  int64_t value = start >= 0 ? (start + size - 1) / size : start / size;
  return static_cast<LONG>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                               std::numeric_limits<int32_t>::max()));
}

std::unique_ptr<IInputInjector> CreateWinInputInjector() {
  return std::make_unique<WinInputInjector>();
}

void WinInputInjector::SetTargetWindow(uint32_t window) {
  Target target;
  target.target = reinterpret_cast<HWND>(static_cast<uintptr_t>(window));
  {
    std::lock_guard lock(targetMutex);
    // The region keeps its values; only the mode and the window change.
    target.regionX = current.regionX;
    target.regionY = current.regionY;
    target.regionW = current.regionW;
    target.regionH = current.regionH;
    current = target;
  }
  std::fprintf(stderr, "[VSL-WinInput] Target HWND=%p\n", static_cast<void*>(target.target));
}

void WinInputInjector::SetTargetRegion(int32_t x, int32_t y, int32_t w, int32_t h, int32_t) {
  {
    std::lock_guard lock(targetMutex);
    current = Target{nullptr, true, x, y, w, h};
  }
  std::fprintf(stderr, "[VSL-WinInput] Target region=(%d,%d %dx%d)\n", x, y, w, h);
}

WinInputInjector::Target WinInputInjector::CurrentTarget() {
  std::lock_guard lock(targetMutex);
  return current;
}

void WinInputInjector::InjectEvent(const std::string& json) {
  const std::string type = JsonGetString(json, "type");
  const int32_t x = ToInt32(JsonGetDouble(json, "x", 0.0));
  const int32_t y = ToInt32(JsonGetDouble(json, "y", 0.0));
  const Target target = CurrentTarget();
  if (target.regionMode) {
    InjectIntoRegion(target, type, json, x, y);
  } else {
    InjectIntoWindow(target.target, type, json, x, y);
  }
}

void WinInputInjector::InjectIntoWindow(HWND window, const std::string& type,
                                        const std::string& json, int32_t x, int32_t y) {
  if (type == "mousemove") {
    PostMessageW(window, WM_MOUSEMOVE, 0, Position(x, y));
  } else if (type == "mousedown") {
    PostMessageW(window, IsRight(json) ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, 0, Position(x, y));
  } else if (type == "mouseup") {
    PostMessageW(window, IsRight(json) ? WM_RBUTTONUP : WM_LBUTTONUP, 0, Position(x, y));
  } else if (type == "wheel") {
    WPARAM delta = static_cast<WPARAM>(static_cast<uint16_t>(WheelDelta(json))) << 16;
    PostMessageW(window, WM_MOUSEWHEEL, delta, 0);
  } else if (type == "keydown" || type == "keyup") {
    // Sign-extended, as an int converts to the pointer-sized parameter.
    WPARAM key =
        static_cast<WPARAM>(static_cast<LONG_PTR>(ToInt32(JsonGetDouble(json, "keyCode", 0.0))));
    PostMessageW(window, type == "keydown" ? WM_KEYDOWN : WM_KEYUP, key, 0);
  }
}

void WinInputInjector::InjectIntoRegion(const Target& target, const std::string& type,
                                        const std::string& json, int32_t x, int32_t y) {
  const int32_t sx = static_cast<int32_t>(std::clamp<int64_t>(int64_t{x} + target.regionX,
                                                              std::numeric_limits<int32_t>::min(),
                                                              std::numeric_limits<int32_t>::max()));
  const int32_t sy = static_cast<int32_t>(std::clamp<int64_t>(int64_t{y} + target.regionY,
                                                              std::numeric_limits<int32_t>::min(),
                                                              std::numeric_limits<int32_t>::max()));
  int32_t cx = GetSystemMetrics(SM_CXSCREEN);
  int32_t cy = GetSystemMetrics(SM_CYSCREEN);
  if (cx <= 0) cx = kFallbackScreenWidth;
  if (cy <= 0) cy = kFallbackScreenHeight;
  const LONG nx = NormalisedCoordinate(sx, cx);
  const LONG ny = NormalisedCoordinate(sy, cy);
  constexpr DWORD kMove = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;

  if (type == "mousemove") {
    SendMouse(nx, ny, 0, kMove);
  } else if (type == "mousedown") {
    SendMouse(nx, ny, 0, kMove | (IsRight(json) ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN));
  } else if (type == "mouseup") {
    SendMouse(nx, ny, 0, kMove | (IsRight(json) ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP));
  } else if (type == "wheel") {
    SendMouse(nx, ny, 0, kMove);
    SendMouse(0, 0, static_cast<DWORD>(WheelDelta(json)), MOUSEEVENTF_WHEEL);
  } else if (type == "keydown" || type == "keyup") {
    WORD key = static_cast<WORD>(ToInt32(JsonGetDouble(json, "keyCode", 0.0)));
    SendKey(key, type == "keydown" ? 0 : KEYEVENTF_KEYUP);
  }
}

}  // namespace vistrel
