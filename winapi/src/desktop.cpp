/*
 * Keeps the top-level windows in one vector, front to back, which owns their records. Add and
 * Place put a window at either end without regard to its topmost style; Reorder is what keeps
 * topmost windows in a band at the front. None of these methods locks, so the caller holds the
 * desktop's lock around the call and for as long as it uses a record.
 */
#include "desktop.h"

#include <algorithm>

namespace winapi_impl {

// Never destroyed: a library's threads may still use windows while the process exits.
Desktop& Desktop::Instance() {
  static Desktop* desktop = new Desktop;
  return *desktop;
}

Desktop::Windows::iterator Desktop::Position(HWND window) {
  return std::find_if(windows.begin(), windows.end(),
                      [window](const auto& record) { return record->handle == window; });
}

namespace {

bool IsTopmost(const WindowRecord& record) { return (record.manage.exStyle & WS_EX_TOPMOST) != 0; }

}  // namespace

void Desktop::Reorder(HWND window, HWND insertAfter) {
  auto found = Position(window);
  if (found == windows.end()) return;
  WindowRecord& record = **found;
  if (insertAfter == HWND_TOPMOST) record.manage.exStyle |= WS_EX_TOPMOST;
  if (insertAfter == HWND_NOTOPMOST || insertAfter == HWND_BOTTOM) {
    record.manage.exStyle &= ~WS_EX_TOPMOST;
  }
  auto moved = std::move(*found);
  // The window is taken out before the band limits are computed, since erasing invalidates
  // iterators and its own entry must not count. The record itself does not move in memory.
  windows.erase(found);
  const auto bandEnd = std::find_if(windows.begin(), windows.end(),
                                    [](const auto& other) { return !IsTopmost(*other); });
  auto bandBegin = IsTopmost(*moved) ? windows.begin() : bandEnd;
  auto bandLast = IsTopmost(*moved) ? bandEnd : windows.end();
  auto at = bandBegin;
  if (insertAfter == HWND_BOTTOM) {
    at = bandLast;
  } else if (insertAfter != HWND_TOP && insertAfter != HWND_TOPMOST &&
             insertAfter != HWND_NOTOPMOST) {
    auto anchor = Position(insertAfter);
    // The clamp keeps the window in its own band. With T1, T2, B left and plain window A going
    // after T1, the wanted index 1 is raised to 2, just below T2. An unknown anchor leaves it at
    // the front of the band.
    if (anchor != windows.end()) at = std::clamp(anchor + 1, bandBegin, bandLast);
  }
  windows.insert(at, std::move(moved));
}

WindowRecord* Desktop::Find(HWND window) {
  if (!window) return nullptr;
  auto found = Position(window);
  return found == windows.end() ? nullptr : found->get();
}

HWND Desktop::Add(std::unique_ptr<WindowRecord> window, WinSimPlace place) {
  // Raised before use, so the first window gets 0x00010010. Reset leaves the counter alone, so old
  // handles do not come back.
  nextHandle += 0x10;
  window->handle = reinterpret_cast<HWND>(nextHandle);
  HWND handle = window->handle;
  windows.insert(place == WinSimAtBottom ? windows.end() : windows.begin(), std::move(window));
  return handle;
}

bool Desktop::Remove(HWND window) {
  auto found = Position(window);
  if (found == windows.end()) return false;
  windows.erase(found);
  return true;
}

bool Desktop::Place(HWND window, WinSimPlace place) {
  auto found = Position(window);
  if (found == windows.end()) return false;
  if (place == WinSimAtBottom) {
    // Rotating shifts the windows in between by one and keeps their order: A, B, C with A sent to
    // the bottom becomes B, C, A.
    std::rotate(found, found + 1, windows.end());
  } else {
    std::rotate(windows.begin(), found, found + 1);
  }
  return true;
}

void Desktop::Reset() {
  windows.clear();
  screenWidth = 1920;
  screenHeight = 1080;
  desktopColour = 0;
}

}  // namespace winapi_impl
