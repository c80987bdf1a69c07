// SetWindowPos with WM_WINDOWPOSCHANGING, and walking the z-order and the owner chain.
#include <algorithm>

#include "desktop.h"
#include "message_queue.h"

using namespace winapi_impl;

namespace {

// These four values are commands about position, not windows, so SetWindowPos must not look them
// up on the desktop.
bool IsSpecialInsertAfter(HWND insertAfter) {
  return insertAfter == HWND_TOP || insertAfter == HWND_BOTTOM || insertAfter == HWND_TOPMOST ||
         insertAfter == HWND_NOTOPMOST;
}

// The window procedure sees the change first and may alter it, as on Windows.
void AnnounceChange(HWND window, WINDOWPOS* position) {
  // The queue's shared pointer is copied out, so it can be compared and used after the lookup has
  // finished.
  auto queue = WithWindow(window, std::shared_ptr<ThreadQueue>(),
                          [](WindowRecord& record) { return record.manage.queue; });
  // Windows of the simulation have no queue and no procedure to ask, so their change goes ahead
  // unaltered.
  if (!queue) return;
  // The serving thread calls its procedure directly; any other thread sends the message to it.
  // Either way the procedure works on the caller's WINDOWPOS, which lives on the stack of
  // SetWindowPos.
  if (queue == CurrentQueue()) {
    CallProcedure(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(position));
  } else {
    SendMessageW(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(position));
  }
}

}  // namespace

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
  if (!IsWindow(window)) return Fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
  WINDOWPOS position{window, insertAfter, x, y, width, height, flags};
  // Called before the lock is taken, because the procedure may itself call window functions. From
  // here on only the fields of position count, not the parameters, or the procedure's alterations
  // would be lost.
  AnnounceChange(window, &position);
  Desktop& desktop = Desktop::Instance();
  auto lock = desktop.Lock();
  // The procedure may have destroyed the window, so the check at the top is not enough.
  WindowRecord* record = desktop.Find(window);
  if (!record) return Fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
  const HWND after = position.hwndInsertAfter;
  // Checked before anything is changed, so a bad insert-after handle leaves size, place and
  // visibility as they were.
  if ((position.flags & SWP_NOZORDER) == 0 && !IsSpecialInsertAfter(after) &&
      !desktop.Find(after)) {
    return Fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
  }
  RECT rect = record->windowRect;
  if ((position.flags & SWP_NOMOVE) == 0) {
    // Moving keeps the size: (100, 100)-(300, 200) moved to (50, 60) becomes (50, 60)-(250, 160).
    rect = RECT{position.x, position.y, position.x + rect.right - rect.left,
                position.y + rect.bottom - rect.top};
  }
  if ((position.flags & SWP_NOSIZE) == 0) {
    // Sizing works from the corner set by the move, so it must come second: 400 x 300 then gives
    // (50, 60)-(450, 360).
    rect.right = rect.left + position.cx;
    rect.bottom = rect.top + position.cy;
  }
  record->SetRects(rect, rect);
  if ((position.flags & SWP_SHOWWINDOW) != 0) record->visible = true;
  // Applied after the show flag, so hiding wins when both are set.
  if ((position.flags & SWP_HIDEWINDOW) != 0) record->visible = false;
  // A window cannot be placed after itself, so that request leaves the order alone.
  if ((position.flags & SWP_NOZORDER) == 0 && after != window) {
    Desktop::Instance().Reorder(window, after);
  }
  return TRUE;
}

HWND GetWindow(HWND window, UINT command) {
  Desktop& desktop = Desktop::Instance();
  // Held to the end, since the iterator and its neighbours are valid only while the z-order cannot
  // change.
  auto lock = desktop.Lock();
  const auto& windows = desktop.ZOrder();
  auto found = std::find_if(windows.begin(), windows.end(),
                            [window](const auto& record) { return record->handle == window; });
  if (found == windows.end()) return Fail(ERROR_INVALID_WINDOW_HANDLE, HWND{nullptr});
  switch (command) {
    case GW_HWNDFIRST:
      return windows.front()->handle;
    case GW_HWNDLAST:
      return windows.back()->handle;
    case GW_HWNDNEXT:
      // Null at either end of the order is a normal answer and sets no error, unlike an unknown
      // window.
      return found + 1 == windows.end() ? nullptr : (*(found + 1))->handle;
    case GW_HWNDPREV:
      return found == windows.begin() ? nullptr : (*(found - 1))->handle;
    case GW_OWNER:
      return (*found)->manage.owner;
    default:
      return Fail(ERROR_INVALID_PARAMETER, HWND{nullptr});
  }
}

// Every simulated window is top-level: it is its own root, and its root owner ends its owner chain.
HWND GetAncestor(HWND window, UINT flags) {
  Desktop& desktop = Desktop::Instance();
  auto lock = desktop.Lock();
  WindowRecord* record = desktop.Find(window);
  if (!record) return Fail(ERROR_INVALID_WINDOW_HANDLE, HWND{nullptr});
  switch (flags) {
    case GA_ROOT:
      // Reached only for an existing window; CreateWindowExW relies on the null result above to
      // reject a stale parent.
      return window;
    case GA_ROOTOWNER:
      // Bounded by the number of windows, so that an owner cycle cannot hold the lock forever.
      for (size_t steps = desktop.ZOrder().size(); steps > 0; --steps) {
        // With A owned by B and B by C, the walk goes A, B, C and returns C. An owner that no
        // longer exists also ends the chain.
        WindowRecord* owner = desktop.Find(record->manage.owner);
        if (!owner) break;
        record = owner;
      }
      return record->handle;
    default:
      return nullptr;
  }
}
