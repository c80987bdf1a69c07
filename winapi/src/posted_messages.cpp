// PostMessageW into the target window's queue, and the test's side of that queue.
#include <algorithm>

#include "desktop.h"

#define ERROR_NOT_ENOUGH_QUOTA 1816L

namespace {

// Windows' default limit of posted messages waiting in one queue.
constexpr size_t kPostedMessageQuota = 10000;

}  // namespace

using winapi_impl::WindowRecord;
using winapi_impl::WithWindow;

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return WithWindow(window, FALSE, [&](WindowRecord& record) {
    if (record.posted.size() >= kPostedMessageQuota) {
      return winapi_impl::Fail(ERROR_NOT_ENOUGH_QUOTA, FALSE);
    }
    record.posted.push_back(WinSimMessage{message, wParam, lParam});
    return TRUE;
  });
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
