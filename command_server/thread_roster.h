// Threads that Stop joins. One that has finished is joined as soon as the next one is started, so a
// long running period with many short connections does not keep every ended thread, and with it its
// stack on POSIX hosts, until Stop.
#pragma once

#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace cordane {

class ThreadRoster {
 public:
  // Runs body on a new thread; throws std::system_error when no thread can be made.
  void Start(std::function<void()> body);
  // Joins every thread in the order they were started; none may be started meanwhile. The threads
  // never take the lock held here.
  void JoinAll();

 private:
  void JoinFinished();

  std::mutex mutex;  // guards threads
  std::list<std::thread> threads;
  std::mutex finishedMutex;  // guards finished; the one lock the threads themselves take
  std::vector<std::thread::id> finished;
};

}  // namespace cordane
