// Per-thread message queues: messages posted to a thread's windows, messages other threads send
// them and wait for, the quit request, and the message wait that also wakes on kernel objects.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "winapi/messages.h"

namespace winapi_impl {

// Windows' default limit of posted messages waiting in one queue.
inline constexpr size_t kPostedMessageQuota = 10000;

// A message one thread sends to another thread's window and waits for.
struct SentMessage {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result = 0;
  bool done = false;
};

class ThreadQueue {
 public:
  explicit ThreadQueue(DWORD threadId) : threadId(threadId) {}

  DWORD ThreadId() const { return threadId; }
  // ERROR_SUCCESS, or why the message was not queued.
  DWORD Post(const MSG& message);
  // Waits up to milliseconds for the owning thread to handle the message; false on time-out or
  // when the thread ends first.
  bool Send(const std::shared_ptr<SentMessage>& message, DWORD milliseconds);
  // The owning thread's side.
  void ServeSentMessages();
  bool TakePosted(MSG* message, HWND window, UINT filterMin, UINT filterMax, bool remove);
  bool HasInput(DWORD wakeMask);
  // Waits until input of the mask arrives or Wake is called; false on time-out.
  bool WaitForInput(DWORD wakeMask, std::chrono::steady_clock::time_point deadline);
  void Wake();
  // The thread ended: senders stop waiting and nothing more is queued.
  void End();

  // Tests wait until the thread sits in a message wait of at least minimumMs.
  void NoteMessageWait(DWORD milliseconds);
  bool WaitForMessageWait(DWORD minimumMs, DWORD timeoutMs);

 private:
  const DWORD threadId;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentMessage>> sent;
  bool woken = false;
  bool ended = false;
  uint64_t waits = 0;  // message waits entered
  DWORD lastWaitMs = 0;
};

// The calling thread's queue, made on first use; it ends with the thread.
std::shared_ptr<ThreadQueue> CurrentQueue();
std::shared_ptr<ThreadQueue> QueueOfThread(DWORD threadId);
// The calling thread is ending: its windows are destroyed and their senders stop waiting.
void EndCurrentThreadQueue();
// Called whenever a kernel object becomes signalled: every thread in a message wait looks again.
// Nothing is done while no thread is in one.
void WakeMessageWaiters();
// Held by a thread for the whole of a message wait, from before it first looks at its objects.
class MessageWaitScope {
 public:
  MessageWaitScope();
  ~MessageWaitScope();
  MessageWaitScope(const MessageWaitScope&) = delete;
  MessageWaitScope& operator=(const MessageWaitScope&) = delete;
};
// Runs a window's procedure on the calling thread.
LRESULT CallProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace winapi_impl
