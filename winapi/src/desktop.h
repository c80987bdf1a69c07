// The process-wide simulated desktop: the primary screen and the top-level windows in z-order.
// Every read or change of the registry or of a window record holds the desktop's lock; code of the
// caller (enumeration callbacks, window procedures) runs without it.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "kernel_object.h"
#include "window_record.h"

namespace winapi_impl {

class Desktop {
 public:
  static Desktop& Instance();

  std::unique_lock<std::mutex> Lock() { return std::unique_lock(mutex); }

  // The rest requires the lock.
  WindowRecord* Find(HWND window);
  HWND Add(std::unique_ptr<WindowRecord> window, WinSimPlace place);  // gives it a new handle
  bool Remove(HWND window);
  bool Place(HWND window, WinSimPlace place);
  // Topmost first.
  using Windows = std::vector<std::unique_ptr<WindowRecord>>;
  const Windows& ZOrder() const { return windows; }
  // Moves the window directly below insertAfter (or to the top or bottom, HWND_TOPMOST and
  // HWND_NOTOPMOST also setting or clearing its topmost style), keeping every topmost window above
  // the others. Requires the lock.
  void Reorder(HWND window, HWND insertAfter);
  DWORD NewThreadId() { return nextThreadId += 4; }
  void Reset();

  int screenWidth = 1920;
  int screenHeight = 1080;
  WinSimPixel desktopColour = 0;

 private:
  Windows::iterator Position(HWND window);

  std::mutex mutex;
  Windows windows;
  // Handles stay well below the streaming server's virtual ids (0x10000000) and are never reused.
  uintptr_t nextHandle = 0x00010000;
  DWORD nextThreadId = 0x00100000;
};

// Runs use(record) under the desktop's lock; a handle that names no window fails as Windows does.
template <class R, class Use>
R WithWindow(HWND window, R failure, Use use) {
  Desktop& desktop = Desktop::Instance();
  auto lock = desktop.Lock();
  WindowRecord* record = desktop.Find(window);
  if (!record) return Fail(ERROR_INVALID_WINDOW_HANDLE, failure);
  return use(*record);
}

}  // namespace winapi_impl
