// The managed side for the command server's benchmarks: one thread that dequeues, begins and answers
// each command, polling without pause so that the server's own cost is what shows.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "Cordane.h"

namespace cordane_bench {

class BusyHost {
 public:
  using Answer = std::function<std::string(std::string_view command)>;
  explicit BusyHost(Answer answer)
      : thread([this, answer = std::move(answer)] {
          std::vector<char> buffer(1 << 16);
          while (!stop.load(std::memory_order_relaxed)) {
            uint64_t id;
            int32_t length;
            if (CDT_TryDequeueCommand(&id, buffer.data(), static_cast<int32_t>(buffer.size()),
                                      &length) != 1) {
              std::this_thread::yield();
              continue;
            }
            if (CDT_TryBeginCommand(id) != 1) continue;
            const std::string response =
                answer(std::string_view(buffer.data(), static_cast<size_t>(length)));
            CDT_EnqueueResponse(id, response.data(), static_cast<int32_t>(response.size()));
          }
        }) {}
  ~BusyHost() {
    stop.store(true);
    thread.join();
  }

 private:
  std::atomic<bool> stop{false};
  std::thread thread;
};

}  // namespace cordane_bench
