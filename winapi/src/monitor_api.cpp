// The monitors: the primary screen is the only one.
#include "desktop.h"
#include "winapi/window_manager.h"

using winapi_impl::Desktop;

HMONITOR MonitorFromRect(LPCRECT rect, DWORD flags) {
  if (rect == nullptr) return winapi_impl::Fail(ERROR_INVALID_PARAMETER, HMONITOR{nullptr});
  const auto primary = reinterpret_cast<HMONITOR>(0x10001);
  Desktop& desktop = Desktop::Instance();
  auto lock = desktop.Lock();
  // Right and bottom are exclusive: on a screen 1920 wide, a rectangle with left 1920 lies
  // outside, as does one with right 0. Empty or inverted rectangles overlap nothing.
  const bool overlaps = rect->left < desktop.screenWidth && rect->right > 0 &&
                        rect->top < desktop.screenHeight && rect->bottom > 0 &&
                        rect->right > rect->left && rect->bottom > rect->top;
  // Without an overlap, any flag but MONITOR_DEFAULTTONULL still yields the primary.
  return overlaps || flags != MONITOR_DEFAULTTONULL ? primary : nullptr;
}
