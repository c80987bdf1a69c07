#include "message_queue.h"

#include <algorithm>
#include <atomic>
#include <unordered_map>
#include <vector>

#include "adaptive_mutex.h"
#include "desktop.h"
#include "winapi/process.h"
#include "winapi/sim/window_management.h"
#include "winapi/window_manager.h"

namespace winapi_impl {
namespace {

// Never destroyed: threads may still end while the process exits.
struct QueueTable {
  AdaptiveMutex mutex;
  std::unordered_map<DWORD, std::weak_ptr<ThreadQueue>> queues;
};

QueueTable& Queues() {
  static QueueTable* table = new QueueTable;
  return *table;
}

bool Matches(const MSG& message, HWND window, UINT filterMin, UINT filterMax) {
  if (window != nullptr && message.hwnd != window) return false;
  if (filterMin == 0 && filterMax == 0) return true;
  return message.message >= filterMin && message.message <= filterMax;
}

// Windows destroys what a thread leaves behind when it ends.
void DestroyWindowsOfThread(const ThreadQueue* queue) {
  std::vector<HWND> windows;
  {
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    for (const auto& record : desktop.ZOrder()) {
      if (record->manage.queue.get() == queue) windows.push_back(record->handle);
    }
  }
  for (HWND window : windows) DestroyWindow(window);
}

struct QueueHolder {
  ~QueueHolder() { End(); }
  void End() {
    if (!queue) return;
    DestroyWindowsOfThread(queue.get());
    queue->End();
    {
      auto& table = Queues();
      std::lock_guard lock(table.mutex);
      table.queues.erase(queue->ThreadId());
    }
    queue.reset();
  }
  std::shared_ptr<ThreadQueue> queue;
};

thread_local QueueHolder holder;

}  // namespace

DWORD ThreadQueue::Post(const MSG& message) {
  {
    std::lock_guard lock(mutex);
    if (ended) return ERROR_INVALID_WINDOW_HANDLE;
    if (posted.size() >= kPostedMessageQuota) return ERROR_NOT_ENOUGH_QUOTA;
    posted.push_back(message);
  }
  changed.notify_all();
  return ERROR_SUCCESS;
}

bool ThreadQueue::Send(const std::shared_ptr<SentMessage>& message, DWORD milliseconds) {
  std::unique_lock lock(mutex);
  if (ended) return false;
  sent.push_back(message);
  changed.notify_all();
  auto answered = [&] { return message->done || ended; };
  if (milliseconds == INFINITE) {
    changed.wait(lock, answered);
  } else {
    changed.wait_for(lock, std::chrono::milliseconds(milliseconds), answered);
  }
  if (message->done) return true;
  // Unanswered in time: the receiver never sees it, so nothing is left to answer.
  sent.erase(std::remove(sent.begin(), sent.end(), message), sent.end());
  return false;
}

void ThreadQueue::ServeSentMessages() {
  std::unique_lock lock(mutex);
  while (!sent.empty()) {
    auto message = sent.front();
    sent.pop_front();
    lock.unlock();
    const LRESULT result =
        CallProcedure(message->window, message->message, message->wParam, message->lParam);
    lock.lock();
    message->result = result;
    message->done = true;
    changed.notify_all();
  }
}

bool ThreadQueue::TakePosted(MSG* message, HWND window, UINT filterMin, UINT filterMax,
                             bool remove) {
  std::lock_guard lock(mutex);
  auto found = std::find_if(posted.begin(), posted.end(), [&](const MSG& candidate) {
    return Matches(candidate, window, filterMin, filterMax);
  });
  if (found == posted.end()) return false;
  *message = *found;
  if (remove) posted.erase(found);
  return true;
}

bool ThreadQueue::HasInput(DWORD wakeMask) {
  std::lock_guard lock(mutex);
  return ((wakeMask & QS_SENDMESSAGE) != 0 && !sent.empty()) ||
         ((wakeMask & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE | QS_INPUT)) != 0 && !posted.empty());
}

bool ThreadQueue::WaitForInput(DWORD wakeMask, std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex);
  auto ready = [&] {
    return woken || ((wakeMask & QS_SENDMESSAGE) != 0 && !sent.empty()) ||
           ((wakeMask & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE | QS_INPUT)) != 0 && !posted.empty());
  };
  const bool arrived = changed.wait_until(lock, deadline, ready);
  woken = false;
  return arrived;
}

void ThreadQueue::Wake() {
  {
    std::lock_guard lock(mutex);
    woken = true;
  }
  changed.notify_all();
}

void ThreadQueue::End() {
  {
    std::lock_guard lock(mutex);
    ended = true;
    sent.clear();
    posted.clear();
  }
  changed.notify_all();
}

void ThreadQueue::NoteMessageWait(DWORD milliseconds) {
  {
    std::lock_guard lock(mutex);
    ++waits;
    lastWaitMs = milliseconds;
  }
  changed.notify_all();
}

bool ThreadQueue::WaitForMessageWait(DWORD minimumMs, DWORD timeoutMs) {
  std::unique_lock lock(mutex);
  const uint64_t before = waits;
  return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                          [&] { return waits != before && lastWaitMs >= minimumMs; });
}

std::shared_ptr<ThreadQueue> CurrentQueue() {
  if (!holder.queue) {
    holder.queue = std::make_shared<ThreadQueue>(GetCurrentThreadId());
    auto& table = Queues();
    std::lock_guard lock(table.mutex);
    table.queues[holder.queue->ThreadId()] = holder.queue;
  }
  return holder.queue;
}

std::shared_ptr<ThreadQueue> QueueOfThread(DWORD threadId) {
  auto& table = Queues();
  std::lock_guard lock(table.mutex);
  auto found = table.queues.find(threadId);
  return found == table.queues.end() ? nullptr : found->second.lock();
}

void EndCurrentThreadQueue() { holder.End(); }

// Threads inside a message wait. A waiter counts itself before it locks an object to look at it and
// a signaller looks after unlocking the object it signalled, so either the waiter sees the signal
// or the signaller sees the waiter.
namespace {
std::atomic<int> messageWaiters{0};
}  // namespace

MessageWaitScope::MessageWaitScope() { messageWaiters.fetch_add(1); }

MessageWaitScope::~MessageWaitScope() { messageWaiters.fetch_sub(1); }

void WakeMessageWaiters() {
  if (messageWaiters.load() == 0) return;
  std::vector<std::shared_ptr<ThreadQueue>> queues;
  {
    auto& table = Queues();
    std::lock_guard lock(table.mutex);
    for (const auto& [id, queue] : table.queues) {
      if (auto live = queue.lock()) queues.push_back(std::move(live));
    }
  }
  for (const auto& queue : queues) queue->Wake();
}

LRESULT CallProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC procedure = WithWindow(window, WNDPROC{nullptr},
                                 [](WindowRecord& record) { return record.manage.procedure; });
  return procedure ? procedure(window, message, wParam, lParam) : 0;
}

}  // namespace winapi_impl

BOOL WinSim_WaitForMessageWait(DWORD threadId, DWORD minimumMs, DWORD timeoutMs) {
  auto queue = winapi_impl::QueueOfThread(threadId);
  return queue && queue->WaitForMessageWait(minimumMs, timeoutMs) ? TRUE : FALSE;
}
