// A bounded load on a Unix socket under a TMPDIR of its own: the pipe server goes away and comes back
// 50 times; each time Tessock must reconnect by itself and carry 1,000 lines each way before the
// next restart. Prints reconnections, messages per second, reconnect times and resident memory;
// exits 1 when a reconnection or a message is missing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Tessock.h"
#include "resident_memory.h"
#include "scoped_tmpdir.h"
#include "unix_pipe_server.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kPipeName = "load";
constexpr int kRestarts = 50;
constexpr int kLinesEachWay = 1000;
constexpr auto kWait = 10s;

double Mib(size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }
double Milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

std::string Line(int restart, int n) {
  return "line " + std::to_string(restart) + "-" + std::to_string(n);
}

// Takes the next inbound message, polling as the managed side does; false when none comes in time.
bool Dequeue(std::string& message) {
  std::vector<char> buffer(256);
  const Clock::time_point deadline = Clock::now() + kWait;
  while (Clock::now() < deadline) {
    int32_t length = 0;
    if (TSK_TryDequeueMessage(buffer.data(), static_cast<int32_t>(buffer.size()), &length) == 1) {
      message.assign(buffer.data(), static_cast<size_t>(length));
      return true;
    }
    std::this_thread::yield();
  }
  return false;
}

}  // namespace

int main() {
  ScopedTmpdir tmpdir;
  const size_t atStart = ResidentBytes();
  auto server = std::make_unique<UnixPipeServer>(kPipeName);
  if (TSK_StartClient(kPipeName) != 1) {
    std::fprintf(stderr, "the client did not start\n");
    return 1;
  }

  int reconnections = 0;
  int64_t messages = 0;
  int missing = 0;
  std::vector<double> reconnectMs;
  Clock::duration exchanging{};
  size_t afterFirst = 0;
  // The first connection, then one after each restart.
  for (int restart = 0; restart <= kRestarts; ++restart) {
    const Clock::time_point listening = Clock::now();
    PipeServerConnection connection = server->Accept(kWait);
    if (!connection.IsOpen()) {
      std::fprintf(stderr, "no reconnection after restart %d\n", restart);
      return 1;
    }
    if (restart > 0) {
      ++reconnections;
      reconnectMs.push_back(Milliseconds(Clock::now() - listening));
    }
    while (TSK_IsConnected() != 1 && Clock::now() - listening < kWait)
      std::this_thread::sleep_for(1ms);

    const Clock::time_point exchange = Clock::now();
    std::string outbound;
    for (int n = 0; n < kLinesEachWay; ++n) outbound += Line(restart, n) + "\n";
    connection.Send(outbound);
    std::string message;
    for (int n = 0; n < kLinesEachWay; ++n) {
      if (!Dequeue(message) || message != Line(restart, n)) ++missing;
    }
    // Read while the client writes: each small write takes socket buffer of its own.
    int unread = 0;
    std::thread reader([&] {
      for (int n = 0; n < kLinesEachWay; ++n) {
        std::optional<std::string> line = connection.ReadLine(kWait);
        if (!line || *line != Line(restart, n)) ++unread;
      }
    });
    for (int n = 0; n < kLinesEachWay; ++n) {
      const std::string line = Line(restart, n);
      if (TSK_SendMessage(line.data(), static_cast<int32_t>(line.size())) != 1) ++missing;
    }
    reader.join();
    missing += unread;
    exchanging += Clock::now() - exchange;
    messages += 2 * kLinesEachWay;
    if (restart == 0) afterFirst = ResidentBytes();

    // The restart: connection and listener go, and a new listener takes the same name.
    connection.Close();
    server.reset();
    server = std::make_unique<UnixPipeServer>(kPipeName);
  }
  const size_t afterRestarts = ResidentBytes();
  TSK_StopClient();
  const size_t stopped = ResidentBytes();

  std::sort(reconnectMs.begin(), reconnectMs.end());
  double sum = 0;
  for (double ms : reconnectMs) sum += ms;
  std::printf("restarts: %d, reconnections: %d, reconnect ms median %.1f mean %.1f max %.1f\n",
              kRestarts, reconnections, reconnectMs[reconnectMs.size() / 2],
              sum / static_cast<double>(reconnectMs.size()), reconnectMs.back());
  std::printf(
      "messages: %lld carried (%d lines each way per connection), %d missing, %.0f "
      "messages/s while connected\n",
      static_cast<long long>(messages), kLinesEachWay, missing,
      static_cast<double>(messages) / std::chrono::duration<double>(exchanging).count());
  std::printf(
      "resident memory MiB: %.1f at start, %.1f after the first connection, %.1f after %d "
      "restarts, %.1f stopped\n",
      Mib(atStart), Mib(afterFirst), Mib(afterRestarts), kRestarts, Mib(stopped));
  return reconnections == kRestarts && missing == 0 ? 0 : 1;
}
