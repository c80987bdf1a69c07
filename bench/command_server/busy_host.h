// The managed side for the command server's benchmarks: one thread polling as an editor's frame loop
// does, without the pause between frames so that the server's own cost is what shows. Each frame takes
// every command waiting, then begins and answers each in turn.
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
          std::vector<std::pair<uint64_t, std::string>> frame;
          while (!stop.load(std::memory_order_relaxed)) {
            uint64_t id;
            int32_t length;
            while (CDT_TryDequeueCommand(&id, buffer.data(), static_cast<int32_t>(buffer.size()),
                                         &length) == 1) {
              frame.emplace_back(id, std::string(buffer.data(), static_cast<size_t>(length)));
            }
            if (frame.empty()) {
              std::this_thread::yield();
              continue;
            }
            for (const auto& [commandId, command] : frame) {
              if (CDT_TryBeginCommand(commandId) != 1) continue;
              const std::string response = answer(command);
              CDT_EnqueueResponse(commandId, response.data(),
                                  static_cast<int32_t>(response.size()));
            }
            frame.clear();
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
