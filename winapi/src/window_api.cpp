// The window queries of the Windows API over the simulated desktop.
#include <algorithm>
#include <cstring>

#include "desktop.h"

using winapi_impl::Desktop;
using winapi_impl::WindowRecord;
using winapi_impl::WithWindow;

BOOL EnumWindows(WNDENUMPROC callback, LPARAM context) {
  if (!callback) return winapi_impl::Fail(ERROR_INVALID_PARAMETER, FALSE);
  // The handles are a snapshot in z-order: a window created during the walk is not reported, and
  // one destroyed by an earlier callback is still passed on, so callbacks must cope with a stale
  // handle.
  std::vector<HWND> handles;
  {
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    for (const auto& window : desktop.ZOrder()) handles.push_back(window->handle);
  }
  // The callback runs without the lock: it calls the window queries, and may destroy windows.
  for (HWND handle : handles) {
    // A callback that returns FALSE ends the walk, and the caller sees FALSE as well.
    if (!callback(handle, context)) return FALSE;
  }
  return TRUE;
}

BOOL IsWindow(HWND window) {
  Desktop& desktop = Desktop::Instance();
  auto lock = desktop.Lock();
  return desktop.Find(window) ? TRUE : FALSE;
}

// Reads only the window's own flag; the owner's visibility plays no part.
BOOL IsWindowVisible(HWND window) {
  return WithWindow(window, FALSE,
                    [](WindowRecord& record) { return record.visible ? TRUE : FALSE; });
}

DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId) {
  return WithWindow(window, DWORD{0}, [processId](WindowRecord& record) {
    // On an unknown window this is not reached, so *processId keeps its old value and the result
    // is 0.
    if (processId) *processId = record.processId;
    return record.threadId;
  });
}

int GetWindowTextA(HWND window, LPSTR text, int capacity) {
  // Emptied before the lookup, so the caller has a terminated string even when the window does not
  // exist.
  if (text && capacity > 0) text[0] = '\0';
  return WithWindow(window, 0, [text, capacity](WindowRecord& record) {
    if (!text || capacity <= 0) return 0;
    // One byte is kept for the terminator: the title "Notepad" with capacity 5 is cut to "Note",
    // and 4 is returned.
    size_t length = std::min(record.title.size(), static_cast<size_t>(capacity - 1));
    std::memcpy(text, record.title.data(), length);
    text[length] = '\0';
    return static_cast<int>(length);
  });
}

BOOL GetWindowRect(HWND window, LPRECT rect) {
  if (!rect) return winapi_impl::Fail(ERROR_INVALID_PARAMETER, FALSE);
  return WithWindow(window, FALSE, [rect](WindowRecord& record) {
    *rect = record.windowRect;
    return TRUE;
  });
}

// Client coordinates start at the client area's own corner: a client area at (10, 30)-(110, 80) on
// the screen gives (0, 0, 100, 50). A negative extent is reported as 0.
BOOL GetClientRect(HWND window, LPRECT rect) {
  if (!rect) return winapi_impl::Fail(ERROR_INVALID_PARAMETER, FALSE);
  return WithWindow(window, FALSE, [rect](WindowRecord& record) {
    *rect = RECT{0, 0, std::max<LONG>(record.ClientWidth(), 0),
                 std::max<LONG>(record.ClientHeight(), 0)};
    return TRUE;
  });
}

int GetSystemMetrics(int index) {
  Desktop& desktop = Desktop::Instance();
  auto lock = desktop.Lock();
  switch (index) {
    case SM_CXSCREEN:
      return desktop.screenWidth;
    case SM_CYSCREEN:
      return desktop.screenHeight;
    // An index that is not simulated reads as 0 and sets no error.
    default:
      return 0;
  }
}
