// The managed side of the pipe client: connects to the companion's pipe, greets it now and then,
// and takes the lines that come back.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "library_exports.h"

namespace demo_host {

class PipeSide {
 public:
  explicit PipeSide(const TessockApi& api);

  bool Start(const std::string& pipeName);
  void Stop();

  // Sends a greeting when one is due and takes what arrived; returns a console line for each.
  std::vector<std::string> Exchange(int64_t tick);

  int64_t Sent() const { return sent; }
  int64_t Received() const { return received; }

 private:
  using Clock = std::chrono::steady_clock;

  const TessockApi& api;
  Clock::time_point nextGreeting{};
  bool wasConnected = false;
  int64_t sent = 0;
  int64_t received = 0;
  std::vector<char> buffer;
};

}  // namespace demo_host
