// Polls a condition until it holds or the wait ends, as the managed side polls the exports.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace test_support {

inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds wait = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace test_support
