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

WindowRecord* Desktop::Find(HWND window) {
  if (!window) return nullptr;
  auto found = Position(window);
  return found == windows.end() ? nullptr : found->get();
}

HWND Desktop::Add(std::unique_ptr<WindowRecord> window, WinSimPlace place) {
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
