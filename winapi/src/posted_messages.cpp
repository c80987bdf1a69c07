// PostMessageW into the target window's queue, and the test's side of that queue.
#include <algorithm>

#include "desktop.h"
#include "message_queue.h"

using winapi_impl::WindowRecord;
using winapi_impl::WithWindow;

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<winapi_impl::ThreadQueue> queue;
  const BOOL posted = WithWindow(window, FALSE, [&](WindowRecord& record) {
    // A window that a thread serves takes the message through that thread's queue.
    queue = record.manage.queue;
    if (queue) return TRUE;
    if (record.posted.size() >= winapi_impl::kPostedMessageQuota) {
      return winapi_impl::Fail(ERROR_NOT_ENOUGH_QUOTA, FALSE);
    }
    record.posted.push_back(WinSimMessage{message, wParam, lParam});
    return TRUE;
  });
  if (!posted || !queue) return posted;
  const DWORD error = queue->Post(MSG{window, message, wParam, lParam, 0, POINT{}});
  return error == ERROR_SUCCESS ? TRUE : winapi_impl::Fail(error, FALSE);
}

int WinSim_TakePostedMessages(HWND window, WinSimMessage* messages, int capacity) {
  return WithWindow(window, 0, [messages, capacity](WindowRecord& record) {
    if (!messages || capacity <= 0) return 0;
    int taken = static_cast<int>(std::min(record.posted.size(), static_cast<size_t>(capacity)));
    std::copy_n(record.posted.begin(), taken, messages);
    record.posted.erase(record.posted.begin(), record.posted.begin() + taken);
    return taken;
  });
}
