// The log lines a library passes to its callback. The callback is a plain function pointer, so the
// record is process-wide; each test case runs in its own process.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

struct LogLine {
  int32_t level;
  std::string text;
  auto operator<=>(const LogLine&) const = default;
};

class LogRecorder {
 public:
  static LogRecorder& Instance() {
    static LogRecorder record;
    return record;
  }
  // The function to register as the library's log callback.
  static void Callback(int32_t level, const char* text) { Instance().Add(level, text); }

  std::vector<LogLine> Lines() {
    std::lock_guard lock(mutex);
    return lines;
  }
  // The thread each line was logged on, in the order of Lines().
  std::vector<std::thread::id> Threads() {
    std::lock_guard lock(mutex);
    return threads;
  }
  // For lines logged from two threads whose order is not defined: compare them sorted.
  std::vector<LogLine> SortedLines() {
    std::vector<LogLine> sorted = Lines();
    std::sort(sorted.begin(), sorted.end());
    return sorted;
  }
  int Count(const LogLine& line) {
    std::lock_guard lock(mutex);
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }
  // Whether the line has been logged at least count times within the time-out.
  bool WaitFor(const LogLine& line, int count = 1,
               std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, timeout,
                            [&] { return std::count(lines.begin(), lines.end(), line) >= count; });
  }

 private:
  void Add(int32_t level, const char* text) {
    std::lock_guard lock(mutex);
    lines.push_back({level, text});
    threads.push_back(std::this_thread::get_id());
    changed.notify_all();
  }

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<LogLine> lines;
  std::vector<std::thread::id> threads;
};

}  // namespace test_support
