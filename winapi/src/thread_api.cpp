// CreateThread: a thread whose handle is signalled once it has ended.
#include <system_error>
#include <thread>

#include "event.h"
#include "message_queue.h"
#include "winapi/threads.h"

namespace {

class ThreadObject final : public winapi_impl::KernelObject {
 public:
  bool IsWaitable() const override { return true; }
  DWORD Wait(DWORD milliseconds) override { return ended.Wait(milliseconds); }

  winapi_impl::Event ended{true, false};
};

}  // namespace

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID param,
                    DWORD flags, LPDWORD threadId) {
  // Suspended starts are not simulated.
  if (start == nullptr || flags != 0) {
    return winapi_impl::Fail(ERROR_INVALID_PARAMETER, HANDLE{nullptr});
  }
  auto thread = std::make_shared<ThreadObject>();
  auto started = std::make_shared<winapi_impl::Event>(true, false);
  DWORD id = 0;
  try {
    std::thread([thread, started, start, param, &id] {
      id = GetCurrentThreadId();
      started->Set();
      start(param);
      // What the thread leaves behind goes before its handle is signalled, as when a Windows
      // thread has ended.
      winapi_impl::EndCurrentThreadQueue();
      thread->ended.Set();
    }).detach();
  } catch (const std::system_error&) {
    return winapi_impl::Fail(ERROR_NOT_ENOUGH_MEMORY, HANDLE{nullptr});
  }
  started->Wait(INFINITE);
  if (threadId) *threadId = id;
  return winapi_impl::RegisterHandle(thread);
}
