// A bounded load on a Unix socket under a TMPDIR of its own: the pipe server goes away and comes back
// 50 times; each time Tessock must reconnect by itself and carry 1,000 lines each way before the
// next restart. The reference, in the same run: a blocking Unix-socket client that reconnects at once
// and echoes the lines. Prints reconnections, messages per second, reconnect times and resident
// memory; exits 1 when a reconnection or a message is missing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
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

std::string Line(int round, int n) {
  return "line " + std::to_string(round) + "-" + std::to_string(n);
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

struct Figures {
  int reconnections = 0;
  int64_t messages = 0;
  int missing = 0;
  std::vector<double> reconnectMs;
  Clock::duration exchanging{};
};

double MessagesPerSecond(const Figures& figures) {
  return static_cast<double>(figures.messages) /
         std::chrono::duration<double>(figures.exchanging).count();
}

// The server's side of every connection: send the lines, read as many back (while the client
// writes: each small write takes socket buffer of its own), then restart. clientPart runs the
// client's share of a round on this thread, and adds what went missing.
bool RunRestarts(const std::function<void(int round, int& missing)>& clientPart, Figures& figures) {
  auto server = std::make_unique<PipeServer>(kPipeName);
  // The first connection, then one after each restart.
  for (int round = 0; round <= kRestarts; ++round) {
    const Clock::time_point listening = Clock::now();
    PipeServerConnection connection = server->Accept(kWait);
    if (!connection.IsOpen()) {
      std::fprintf(stderr, "no connection in round %d\n", round);
      return false;
    }
    if (round > 0) {
      ++figures.reconnections;
      figures.reconnectMs.push_back(Milliseconds(Clock::now() - listening));
    }
    const Clock::time_point exchange = Clock::now();
    int unread = 0;
    std::thread reader([&] {
      for (int n = 0; n < kLinesEachWay; ++n) {
        std::optional<std::string> line = connection.ReadLine(kWait);
        if (!line || *line != Line(round, n)) ++unread;
      }
    });
    std::string outbound;
    for (int n = 0; n < kLinesEachWay; ++n) outbound += Line(round, n) + "\n";
    connection.Send(outbound);
    clientPart(round, figures.missing);
    reader.join();
    figures.missing += unread;
    figures.exchanging += Clock::now() - exchange;
    figures.messages += 2 * kLinesEachWay;

    // The restart: connection and listener go, and a new listener takes the same name.
    connection.Close();
    server.reset();
    server = std::make_unique<PipeServer>(kPipeName);
  }
  return true;
}

// Tessock, driven through its exports as the managed side drives it.
void TessockPart(int round, int& missing) {
  std::string message;
  for (int n = 0; n < kLinesEachWay; ++n) {
    if (!Dequeue(message) || message != Line(round, n)) ++missing;
  }
  for (int n = 0; n < kLinesEachWay; ++n) {
    const std::string line = Line(round, n);
    if (TSK_SendMessage(line.data(), static_cast<int32_t>(line.size())) != 1) ++missing;
  }
}

// The reference client on a thread of its own: connects at once and again at once after each close,
// reads the lines and writes each one back with a write of its own. A connection that the old
// listener took just before it went brings nothing and is retried at once.
class RawLineClient {
 public:
  RawLineClient()
      : thread([] {
          for (int round = 0; round <= kRestarts;) {
            PipeServerConnection connection = ConnectAtOnce();
            if (!connection.IsOpen()) return;
            int echoed = 0;
            while (echoed < kLinesEachWay) {
              std::optional<std::string> line = connection.ReadLine(kWait);
              if (!line || !connection.Send(*line + "\n")) break;
              ++echoed;
            }
            if (echoed == 0) continue;
            if (echoed < kLinesEachWay) return;
            connection.WaitForClientClose(kWait);  // the server's close, here
            ++round;
          }
        }) {}
  ~RawLineClient() { thread.join(); }

 private:
  static PipeServerConnection ConnectAtOnce() {
    const std::string path = PipeListener::SocketPathFor(kPipeName);
    const Clock::time_point deadline = Clock::now() + kWait;
    while (Clock::now() < deadline) {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
      if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
        return PipeServerConnection(PipeChannel(fd));
      ::close(fd);
      std::this_thread::yield();
    }
    return PipeServerConnection();
  }

  std::thread thread;
};

void Print(const char* name, Figures& figures) {
  std::sort(figures.reconnectMs.begin(), figures.reconnectMs.end());
  double sum = 0;
  for (double ms : figures.reconnectMs) sum += ms;
  std::printf(
      "%s: %d restarts, %d reconnections (ms median %.2f, mean %.2f, max %.2f), %lld "
      "messages, %d missing, %.0f messages/s while connected\n",
      name, kRestarts, figures.reconnections, figures.reconnectMs[figures.reconnectMs.size() / 2],
      sum / static_cast<double>(figures.reconnectMs.size()), figures.reconnectMs.back(),
      static_cast<long long>(figures.messages), figures.missing, MessagesPerSecond(figures));
}

}  // namespace

int main() {
  ScopedTmpdir tmpdir;
  const size_t atStart = ResidentBytes();
  if (TSK_StartClient(kPipeName) != 1) {
    std::fprintf(stderr, "the client did not start\n");
    return 1;
  }
  Figures tessock;
  const bool tessockRan = RunRestarts(TessockPart, tessock);
  const size_t afterRestarts = ResidentBytes();
  TSK_StopClient();
  const size_t stopped = ResidentBytes();

  Figures reference;
  bool referenceRan;
  {
    RawLineClient client;
    referenceRan = RunRestarts([](int, int&) {}, reference);
  }
  if (!tessockRan || !referenceRan) return 1;

  Print("Tessock", tessock);
  Print("reference (raw Unix-socket client)", reference);
  std::printf("Tessock carries %.2f of the reference's messages per second\n",
              MessagesPerSecond(tessock) / MessagesPerSecond(reference));
  std::printf("resident memory MiB: %.1f at start, %.1f after %d restarts, %.1f stopped\n",
              Mib(atStart), Mib(afterRestarts), kRestarts, Mib(stopped));
  return tessock.reconnections == kRestarts && tessock.missing == 0 ? 0 : 1;
}
