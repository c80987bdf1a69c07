// CreateWindowExW and DestroyWindow: windows that a thread of this process makes and serves.
#include <vector>

#include "desktop.h"
#include "message_queue.h"
#include "window_class.h"
#include "winapi/process.h"

using namespace winapi_impl;

namespace {

bool OwnedByCaller(const WindowRecord& record) {
  return record.manage.queue && record.manage.queue == CurrentQueue();
}

}  // namespace

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
  auto windowClass = FindWindowClass(className, instance);
  if (!windowClass) return Fail(ERROR_CANNOT_FIND_WND_CLASS, HWND{nullptr});
  // Only top-level windows are simulated; a parent of one is its owner's top-level window.
  if ((style & WS_CHILD) != 0) return Fail(ERROR_INVALID_PARAMETER, HWND{nullptr});
  HWND owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
  if (parent && !owner) return Fail(ERROR_INVALID_WINDOW_HANDLE, HWND{nullptr});

  auto record = std::make_unique<WindowRecord>();
  record->processId = GetCurrentProcessId();
  record->threadId = GetCurrentThreadId();
  record->className = NarrowClassName(windowClass->name);
  record->visible = false;  // shown only after creation succeeded
  record->SetRects(RECT{x, y, x + width, y + height}, RECT{x, y, x + width, y + height});
  record->manage.windowClass = windowClass;
  record->manage.procedure = windowClass->procedure;
  record->manage.queue = CurrentQueue();
  record->manage.instance = instance;
  record->manage.style = style & ~WS_VISIBLE;
  record->manage.exStyle = exStyle;
  record->manage.owner = owner;
  HWND window;
  {
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    window = desktop.Add(std::move(record), WinSimOnTop);
    desktop.Reorder(window, HWND_TOP);  // on top of its band: the topmost windows or the others
  }

  CREATESTRUCTW create{
      param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
      windowName, className, exStyle};
  if (!windowClass->procedure(window, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create)) ||
      windowClass->procedure(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    DestroyWindow(window);
    return Fail(ERROR_INVALID_PARAMETER, HWND{nullptr});
  }
  if ((style & WS_VISIBLE) != 0) ShowWindow(window, SW_SHOW);
  return window;
}

BOOL DestroyWindow(HWND window) {
  // Only the thread that made a window destroys it; its owned windows go first.
  std::vector<HWND> owned;
  const BOOL mine = WithWindow(window, FALSE, [&](WindowRecord& record) {
    if (!OwnedByCaller(record)) return Fail(ERROR_ACCESS_DENIED, FALSE);
    for (const auto& other : Desktop::Instance().ZOrder()) {
      if (other->manage.owner == window) owned.push_back(other->handle);
    }
    return TRUE;
  });
  if (!mine) return FALSE;
  for (HWND child : owned) DestroyWindow(child);
  CallProcedure(window, WM_DESTROY, 0, 0);
  CallProcedure(window, WM_NCDESTROY, 0, 0);
  Desktop& desktop = Desktop::Instance();
  auto lock = desktop.Lock();
  desktop.Remove(window);
  return TRUE;
}
