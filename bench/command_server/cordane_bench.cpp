// The command server against a raw framed TCP echo on loopback, measured in the same run:
// the ping round trip, one command through the host's dequeue, begin and answer, and 50 clients at once.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Cordane.h"

namespace {

const std::string kPing = "ping";
const std::string kPong = R"({"success":true,"message":"pong"})";
const std::string kCommand = R"({"type":"get_state","params":{},"request_id":"r1"})";
const std::string kResponse = R"({"success":true,"message":"ok"})";
constexpr int kClients = 50;
constexpr int kRoundTripsPerClient = 20;

// A blocking framed connection: 8-byte big-endian length, then the payload.
class FramedSocket {
 public:
  explicit FramedSocket(int fd) : fd_(fd) {
    int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  static FramedSocket Connect(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      throw std::runtime_error("connect");
    return FramedSocket(fd);
  }
  FramedSocket(FramedSocket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  ~FramedSocket() {
    if (fd_ >= 0) close(fd_);
  }

  bool ReadExactly(char* buffer, size_t count) {
    while (count > 0) {
      ssize_t n = recv(fd_, buffer, count, 0);
      if (n <= 0) return false;
      buffer += n;
      count -= static_cast<size_t>(n);
    }
    return true;
  }
  bool ReadLine() {
    char c = 0;
    while (c != '\n') {
      if (!ReadExactly(&c, 1)) return false;
    }
    return true;
  }
  // Header and payload in two sends, as the server writes them.
  void WriteFrame(const std::string& payload) {
    unsigned char header[8];
    uint64_t length = payload.size();
    for (int i = 7; i >= 0; --i, length >>= 8)
      header[i] = static_cast<unsigned char>(length & 0xFF);
    send(fd_, header, sizeof header, MSG_NOSIGNAL);
    send(fd_, payload.data(), payload.size(), MSG_NOSIGNAL);
  }
  bool ReadFrame(std::string* payload) {
    unsigned char header[8];
    if (!ReadExactly(reinterpret_cast<char*>(header), sizeof header)) return false;
    uint64_t length = 0;
    for (unsigned char b : header) length = (length << 8) | b;
    payload->resize(length);
    return ReadExactly(payload->data(), length);
  }

 private:
  int fd_;
};

// The reference: answers every frame with a frame of the given reply, one thread per connection.
class RawEchoServer {
 public:
  explicit RawEchoServer(std::string reply) : reply_(std::move(reply)) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 64);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] {
      for (;;) {
        int fd = accept(listener_, nullptr, nullptr);
        if (fd < 0) return;
        connections_.emplace_back([this, fd] {
          FramedSocket connection(fd);
          std::string request;
          while (connection.ReadFrame(&request)) connection.WriteFrame(reply_);
        });
      }
    });
  }
  ~RawEchoServer() {
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    acceptor_.join();
    for (std::thread& t : connections_) t.join();
  }
  int port() const { return port_; }

 private:
  std::string reply_;
  int listener_;
  int port_;
  std::thread acceptor_;
  std::vector<std::thread> connections_;
};

// The managed side, polling without pause so that the server's own cost is what shows.
class BusyHost {
 public:
  BusyHost()
      : thread_([this] {
          std::vector<char> buffer(1 << 16);
          while (!stop_.load(std::memory_order_relaxed)) {
            uint64_t id;
            int32_t length;
            if (CDT_TryDequeueCommand(&id, buffer.data(), static_cast<int32_t>(buffer.size()),
                                      &length) != 1) {
              std::this_thread::yield();
              continue;
            }
            if (CDT_TryBeginCommand(id) == 1) {
              CDT_EnqueueResponse(id, kResponse.data(), static_cast<int32_t>(kResponse.size()));
            }
          }
        }) {}
  ~BusyHost() {
    stop_.store(true);
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct CordaneServer {
  CordaneServer() : port(CDT_StartBridge(0, 0, nullptr, "/bench/Project/Assets", 0, 0)) {}
  ~CordaneServer() { CDT_Stop(); }
  int port;
};

void RoundTrips(benchmark::State& state, int port, const std::string& request, bool greeted) {
  FramedSocket client = FramedSocket::Connect(port);
  if (greeted) client.ReadLine();
  std::string reply;
  for (auto _ : state) {
    client.WriteFrame(request);
    if (!client.ReadFrame(&reply)) state.SkipWithError("connection closed");
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_RawEchoRoundTrip(benchmark::State& state) {
  RawEchoServer server(kPong);
  RoundTrips(state, server.port(), kPing, false);
}

void BM_CordanePingRoundTrip(benchmark::State& state) {
  CordaneServer server;
  RoundTrips(state, server.port, kPing, true);
}

void BM_RawEchoCommandRoundTrip(benchmark::State& state) {
  RawEchoServer server(kResponse);
  RoundTrips(state, server.port(), kCommand, false);
}

void BM_CordaneCommandRoundTrip(benchmark::State& state) {
  CordaneServer server;
  BusyHost host;
  RoundTrips(state, server.port, kCommand, true);
}

// Each iteration: 50 clients, each sending its commands one after the other, all at once.
void ConcurrentClients(benchmark::State& state, int port, bool greeted) {
  std::vector<FramedSocket> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.push_back(FramedSocket::Connect(port));
    if (greeted) clients.back().ReadLine();
  }
  for (auto _ : state) {
    std::vector<std::thread> threads;
    for (FramedSocket& client : clients) {
      threads.emplace_back([&client] {
        std::string reply;
        for (int i = 0; i < kRoundTripsPerClient; ++i) {
          client.WriteFrame(kCommand);
          client.ReadFrame(&reply);
        }
      });
    }
    for (std::thread& t : threads) t.join();
  }
  state.SetItemsProcessed(state.iterations() * kClients * kRoundTripsPerClient);
}

void BM_RawEcho50Clients(benchmark::State& state) {
  RawEchoServer server(kResponse);
  ConcurrentClients(state, server.port(), false);
}

void BM_Cordane50Clients(benchmark::State& state) {
  CordaneServer server;
  BusyHost host;
  ConcurrentClients(state, server.port, true);
}

BENCHMARK(BM_RawEchoRoundTrip)->UseRealTime();
BENCHMARK(BM_CordanePingRoundTrip)->UseRealTime();
BENCHMARK(BM_RawEchoCommandRoundTrip)->UseRealTime();
BENCHMARK(BM_CordaneCommandRoundTrip)->UseRealTime();
BENCHMARK(BM_RawEcho50Clients)->UseRealTime();
BENCHMARK(BM_Cordane50Clients)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
