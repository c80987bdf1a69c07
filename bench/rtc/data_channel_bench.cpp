// Data-channel throughput and round trip between two peers in one process, each against a plain
// loopback socket doing the same in the same run. Run it in a network namespace:
//   tests/support/run-in-netns.sh build/default/bin/rtc_bench
#include "rtc/rtc.hpp"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr size_t kChunk = 16 * 1024;
constexpr size_t kBurst = 256;  // chunks per iteration: 4 MiB

// Two connected peers and a channel between them; the receiving side counts, or echoes.
class ConnectedPair {
 public:
  ConnectedPair() {
    a = std::make_shared<rtc::PeerConnection>();
    b = std::make_shared<rtc::PeerConnection>();
    Wire(a, b);
    Wire(b, a);
    b->onDataChannel([this](std::shared_ptr<rtc::DataChannel> channel) {
      channel->onMessage([this, weak = std::weak_ptr(channel)](rtc::message_variant message) {
        if (std::holds_alternative<std::string>(message)) {
          if (auto c = weak.lock()) c->send(std::move(message));  // echo text
          return;
        }
        std::lock_guard lock(mutex);
        received += std::get<rtc::binary>(message).size();
        changed.notify_all();
      });
      std::lock_guard lock(mutex);
      remote = channel;
      changed.notify_all();
    });
    local = a->createDataChannel("bench");
    local->setBufferedAmountLowThreshold(1 << 20);
    local->onBufferedAmountLow([this] { changed.notify_all(); });
    local->onMessage([this](rtc::message_variant) {
      std::lock_guard lock(mutex);
      ++echoes;
      changed.notify_all();
    });
    std::unique_lock lock(mutex);
    if (!changed.wait_for(lock, 15s, [&] { return remote && local->isOpen(); }))
      throw std::runtime_error("peers did not connect");
  }

  ~ConnectedPair() {
    a->close();
    b->close();
  }

  static void Wire(const std::shared_ptr<rtc::PeerConnection>& from,
                   const std::shared_ptr<rtc::PeerConnection>& to) {
    std::weak_ptr<rtc::PeerConnection> weak = to;
    from->onLocalDescription([weak](rtc::Description d) {
      if (auto p = weak.lock()) p->setRemoteDescription(d);
    });
    from->onLocalCandidate([weak](rtc::Candidate c) {
      if (auto p = weak.lock()) p->addRemoteCandidate(c);
    });
  }

  std::shared_ptr<rtc::PeerConnection> a, b;
  std::shared_ptr<rtc::DataChannel> local, remote;
  std::mutex mutex;
  std::condition_variable changed;
  size_t received = 0;
  size_t echoes = 0;
};

ConnectedPair& Pair() {
  static ConnectedPair pair;
  return pair;
}

void BM_DataChannelThroughput(benchmark::State& state) {
  auto& pair = Pair();
  const rtc::binary chunk(kChunk, std::byte{0x42});
  for (auto _ : state) {
    size_t target;
    {
      std::lock_guard lock(pair.mutex);
      target = pair.received + kBurst * kChunk;
    }
    for (size_t i = 0; i < kBurst; ++i) {
      pair.local->send(chunk);
      std::unique_lock lock(pair.mutex);
      pair.changed.wait_for(lock, 100ms, [&] { return pair.local->bufferedAmount() < (2u << 20); });
    }
    std::unique_lock lock(pair.mutex);
    if (!pair.changed.wait_for(lock, 30s, [&] { return pair.received >= target; }))
      state.SkipWithError("transfer stalled");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBurst * kChunk));
}

void BM_DataChannelRoundTrip(benchmark::State& state) {
  auto& pair = Pair();
  const std::string ping(32, 'p');
  for (auto _ : state) {
    size_t target;
    {
      std::lock_guard lock(pair.mutex);
      target = pair.echoes + 1;
    }
    pair.local->send(ping);
    std::unique_lock lock(pair.mutex);
    if (!pair.changed.wait_for(lock, 5s, [&] { return pair.echoes >= target; }))
      state.SkipWithError("no echo");
  }
}

// References: the same transfer over a TCP loopback connection, the same ping over UDP.
int Listener(int type, sockaddr_in& address) {
  const int fd = socket(AF_INET, type, 0);
  address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  socklen_t size = sizeof(address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  return fd;
}

void BM_TcpLoopbackThroughput(benchmark::State& state) {
  sockaddr_in address;
  const int server = Listener(SOCK_STREAM, address);
  listen(server, 1);
  std::thread sink([server] {
    const int peer = accept(server, nullptr, nullptr);
    std::vector<char> buffer(1 << 16);
    while (read(peer, buffer.data(), buffer.size()) > 0) {
    }
    close(peer);
  });
  const int client = socket(AF_INET, SOCK_STREAM, 0);
  connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  const std::vector<char> chunk(kChunk, 0x42);
  for (auto _ : state)
    for (size_t i = 0; i < kBurst; ++i)
      for (size_t sent = 0; sent < chunk.size();)
        sent += static_cast<size_t>(write(client, chunk.data() + sent, chunk.size() - sent));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBurst * kChunk));
  close(client);
  sink.join();
  close(server);
}

void BM_UdpLoopbackRoundTrip(benchmark::State& state) {
  sockaddr_in address;
  const int echo = Listener(SOCK_DGRAM, address);
  std::atomic<bool> running = true;
  timeval timeout{0, 100000};
  setsockopt(echo, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
  std::thread echoer([&] {
    char buffer[64];
    while (running) {
      sockaddr_in from{};
      socklen_t size = sizeof(from);
      const ssize_t n =
          recvfrom(echo, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &size);
      if (n > 0)
        sendto(echo, buffer, static_cast<size_t>(n), 0, reinterpret_cast<sockaddr*>(&from), size);
    }
  });
  const int client = socket(AF_INET, SOCK_DGRAM, 0);
  connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  char ping[32] = {}, pong[64];
  for (auto _ : state) {
    send(client, ping, sizeof(ping), 0);
    recv(client, pong, sizeof(pong), 0);
  }
  running = false;
  echoer.join();
  close(client);
  close(echo);
}

}  // namespace

BENCHMARK(BM_TcpLoopbackThroughput)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataChannelThroughput)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UdpLoopbackRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DataChannelRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
