// One-way throughput and round-trip latency of line messages: through Tessock (an overlapped pipe
// client with its own reader thread and a polled queue), and through a plain blocking Unix-socket
// client that writes and reads the same lines, against the same server. And the reconnect after the
// server breaks a connection that delivered a line: Tessock against a client that connects again at
// once.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "scoped_tmpdir.h"
#include "Tessock.h"
#include "unix_pipe_server.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kPipeName = "bench";
const std::string kMessage(64, 'm');

// The far end: either counts the lines it receives, or sends every line straight back.
class BenchPeer {
 public:
  enum class Mode { Count, Echo };

  explicit BenchPeer(Mode mode) : server(kPipeName), mode(mode) {}
  ~BenchPeer() {
    if (thread.joinable()) thread.join();
  }

  // Takes the next client and serves it until it closes.
  void Serve() {
    thread = std::thread([this] {
      PipeServerConnection connection = server.Accept(10s);
      char buffer[65536];
      for (;;) {
        const ssize_t n = recv(connection.Channel().Fd(), buffer, sizeof(buffer), 0);
        if (n <= 0) return;
        if (mode == Mode::Echo) {
          connection.Send(std::string_view(buffer, static_cast<size_t>(n)));
        } else {
          lines += std::count(buffer, buffer + n, '\n');
        }
      }
    });
  }

  void AwaitLines(int64_t count) const {
    while (lines.load() < count) std::this_thread::yield();
  }

 private:
  PipeServer server;
  const Mode mode;
  std::thread thread;
  std::atomic<int64_t> lines{0};
};

class TessockSession {
 public:
  explicit TessockSession(BenchPeer& peer) {
    peer.Serve();
    TSK_StartClient(kPipeName);
    while (TSK_IsConnected() == 0) std::this_thread::sleep_for(1ms);
  }
  ~TessockSession() { TSK_StopClient(); }
  bool Send() {
    return TSK_SendMessage(kMessage.data(), static_cast<int32_t>(kMessage.size())) == 1;
  }
  void AwaitReply() {
    int32_t length = 0;
    while (TSK_TryDequeueMessage(reply, sizeof(reply), &length) == 0) {
    }
  }

 private:
  char reply[256];
};

int ConnectToPipeSocket() {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = PipeListener::SocketPathFor(kPipeName);
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  return fd;
}

class RawSocketSession {
 public:
  explicit RawSocketSession(BenchPeer& peer) {
    peer.Serve();
    fd = ConnectToPipeSocket();
    line = kMessage + "\n";
  }
  ~RawSocketSession() { close(fd); }
  bool Send() {
    return send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size());
  }
  void AwaitReply() {
    // Reads up to the line feed, as a line client does.
    for (;;) {
      const size_t end = pending.find('\n');
      if (end != std::string::npos) {
        pending.erase(0, end + 1);
        return;
      }
      char buffer[4096];
      const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
      if (n <= 0) return;
      pending.append(buffer, static_cast<size_t>(n));
    }
  }

 private:
  int fd = -1;
  std::string line;
  std::string pending;
};

template <class Session>
void OneWay(benchmark::State& state) {
  ScopedTmpdir tmpdir;
  BenchPeer peer(BenchPeer::Mode::Count);
  int64_t sent = 0;
  {
    Session session(peer);
    for (auto _ : state) {
      if (!session.Send()) state.SkipWithError("send failed");
      ++sent;
    }
    peer.AwaitLines(sent);
  }
  state.SetItemsProcessed(sent);
}

template <class Session>
void RoundTrip(benchmark::State& state) {
  ScopedTmpdir tmpdir;
  BenchPeer peer(BenchPeer::Mode::Echo);
  Session session(peer);
  for (auto _ : state) {
    if (!session.Send()) state.SkipWithError("send failed");
    session.AwaitReply();
  }
  state.SetItemsProcessed(state.iterations());
}

// Each iteration: the server sends a line, waits until it was taken, breaks the connection and
// accepts the client's next one.
void ReconnectTessock(benchmark::State& state) {
  ScopedTmpdir tmpdir;
  PipeServer server(kPipeName);
  TSK_StartClient(kPipeName);
  PipeServerConnection connection = server.Accept(10s);
  char line[16];
  int32_t length = 0;
  for (auto _ : state) {
    connection.Send("x\n");
    while (TSK_TryDequeueMessage(line, sizeof line, &length) == 0) {
    }
    connection.Close();
    connection = server.Accept(10s);
    if (!connection.IsOpen()) state.SkipWithError("no reconnect");
  }
  TSK_StopClient();
}

void ReconnectRawSocket(benchmark::State& state) {
  ScopedTmpdir tmpdir;
  PipeServer server(kPipeName);
  int fd = ConnectToPipeSocket();
  PipeServerConnection connection = server.Accept(10s);
  char buffer[16];
  for (auto _ : state) {
    connection.Send("x\n");
    recv(fd, buffer, sizeof buffer, 0);
    connection.Close();
    while (recv(fd, buffer, sizeof buffer, 0) > 0) {
    }
    close(fd);
    fd = ConnectToPipeSocket();
    connection = server.Accept(10s);
    if (!connection.IsOpen()) state.SkipWithError("no reconnect");
  }
  close(fd);
}

BENCHMARK_TEMPLATE(OneWay, TessockSession)->Name("OneWay/Tessock")->UseRealTime();
BENCHMARK_TEMPLATE(OneWay, RawSocketSession)->Name("OneWay/RawUnixSocket")->UseRealTime();
BENCHMARK_TEMPLATE(RoundTrip, TessockSession)->Name("RoundTrip/Tessock")->UseRealTime();
BENCHMARK_TEMPLATE(RoundTrip, RawSocketSession)->Name("RoundTrip/RawUnixSocket")->UseRealTime();
BENCHMARK(ReconnectTessock)->Name("Reconnect/Tessock")->UseRealTime();
BENCHMARK(ReconnectRawSocket)->Name("Reconnect/RawUnixSocket")->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
