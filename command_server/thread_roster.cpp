#include "thread_roster.h"

#include <algorithm>

namespace cordane {

void ThreadRoster::Start(std::function<void()> body) {
  std::lock_guard lock(mutex);
  JoinFinished();
  threads.emplace_back([this, body = std::move(body)] {
    body();
    try {
      std::lock_guard finishedLock(finishedMutex);
      finished.push_back(std::this_thread::get_id());
    } catch (const std::exception&) {
      // Not noted as finished: the thread is joined by the next JoinAll instead.
    }
  });
}

// With mutex held. An id noted here belongs to a thread of the list that has not been joined yet,
// since JoinAll forgets every id once it has joined all threads.
void ThreadRoster::JoinFinished() {
  std::vector<std::thread::id> done;
  {
    std::lock_guard finishedLock(finishedMutex);
    done.swap(finished);
  }
  for (std::thread::id id : done) {
    auto it = std::find_if(threads.begin(), threads.end(),
                           [id](const std::thread& t) { return t.get_id() == id; });
    if (it == threads.end()) continue;
    it->join();
    threads.erase(it);
  }
}

void ThreadRoster::JoinAll() {
  std::lock_guard lock(mutex);
  for (std::thread& thread : threads) {
    if (thread.joinable()) thread.join();
  }
  threads.clear();
  std::lock_guard finishedLock(finishedMutex);
  finished.clear();
}

}  // namespace cordane
