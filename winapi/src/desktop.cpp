#include "desktop.h"

#include <algorithm>

namespace winapi_impl {

// Never destroyed: a library's threads may still use windows while the process exits.
Desktop& Desktop::Instance() {
  static Desktop* desktop = new Desktop;
  return *desktop;
}

Desktop::Windows::iterator Desktop::Position(HWND window) {
  return std::find_if(windows_.begin(), windows_.end(),
                      [window](const auto& record) { return record->handle == window; });
}

WindowRecord* Desktop::Find(HWND window) {
  if (!window) return nullptr;
  auto found = Position(window);
  return found == windows_.end() ? nullptr : found->get();
}

HWND Desktop::Add(std::unique_ptr<WindowRecord> window, WinSimPlace place) {
  nextHandle_ += 0x10;
  window->handle = reinterpret_cast<HWND>(nextHandle_);
  HWND handle = window->handle;
  windows_.insert(place == WinSimAtBottom ? windows_.end() : windows_.begin(), std::move(window));
  return handle;
}

bool Desktop::Remove(HWND window) {
  auto found = Position(window);
  if (found == windows_.end()) return false;
  windows_.erase(found);
  return true;
}

bool Desktop::Place(HWND window, WinSimPlace place) {
  auto found = Position(window);
  if (found == windows_.end()) return false;
  if (place == WinSimAtBottom) {
    std::rotate(found, found + 1, windows_.end());
  } else {
    std::rotate(windows_.begin(), found, found + 1);
  }
  return true;
}

void Desktop::Reset() {
  windows_.clear();
  screenWidth = 1920;
  screenHeight = 1080;
  desktopColour = 0;
}

}  // namespace winapi_impl
