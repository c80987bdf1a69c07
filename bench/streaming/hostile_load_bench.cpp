// Load driver for the control server, loopback only and bounded in time: GET /health at a fixed
// rate over fresh connections while hostile clients hold connections open (trickling heads,
// trickling bodies, silent), against the same load with no hostile client as the reference.
// Prints requests sent and answered, latency percentiles and the process's memory.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "control_http_server.h"
#include "resident_memory.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kRate = 1000;  // requests a second
constexpr auto kDuration = std::chrono::seconds(10);
constexpr int kClientThreads = 8;
constexpr int kHostile = 50;

long RssKb() { return static_cast<long>(ResidentBytes() / 1024); }

int Connect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// One GET /health; the time to its whole reply, or a negative value when it failed.
double HealthMs(int port) {
  const auto start = Clock::now();
  const int fd = Connect(port);
  if (fd < 0) return -1;
  timeval timeout{2, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  const std::string request = "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string reply;
  char buffer[1024];
  ssize_t n;
  while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) reply.append(buffer, static_cast<size_t>(n));
  close(fd);
  if (reply.rfind("HTTP/1.1 200", 0) != 0 || !reply.ends_with(R"({"status":"ok"})")) return -1;
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Keeps kHostile connections misbehaving until stop: a third trickle a header byte every 100 ms,
// a third announce a body and trickle it, a third say nothing; each is reopened when the server
// drops it.
void Hostile(int port, const std::atomic<bool>& stop, std::atomic<long>& reopened) {
  struct Slot {
    int fd = -1;
    int kind;
  };
  std::vector<Slot> slots(kHostile);
  for (int i = 0; i < kHostile; ++i) slots[i].kind = i % 3;
  auto open = [&](Slot& slot) {
    slot.fd = Connect(port);
    const std::string start = slot.kind == 0   ? "GET /health HTTP/1.1\r\nX-Slow: "
                              : slot.kind == 1 ? "POST /input HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                                 "Content-Length: 100000\r\n\r\n{"
                                               : "";
    if (slot.fd >= 0) send(slot.fd, start.data(), start.size(), MSG_NOSIGNAL);
  };
  for (Slot& slot : slots) open(slot);
  while (!stop) {
    for (Slot& slot : slots) {
      char byte;
      const bool closed = slot.fd < 0 || recv(slot.fd, &byte, 1, MSG_DONTWAIT) == 0 ||
                          (slot.kind != 2 && send(slot.fd, "a", 1, MSG_NOSIGNAL) != 1);
      if (closed) {
        if (slot.fd >= 0) close(slot.fd);
        ++reopened;
        open(slot);
      }
    }
    std::this_thread::sleep_for(milliseconds(100));
  }
  for (Slot& slot : slots) {
    if (slot.fd >= 0) close(slot.fd);
  }
}

struct Figures {
  long sent = 0, answered = 0, reopened = 0;
  double p50 = 0, p99 = 0, max = 0;
  long rssBefore = 0, rssAfter = 0;
};

Figures Run(bool hostile) {
  vistrel::ControlHttpServer server;
  const int port = server.Start(0, {});
  Figures figures;
  figures.rssBefore = RssKb();
  std::atomic<bool> stop{false};
  std::atomic<long> reopened{0};
  std::thread attacker;
  if (hostile) attacker = std::thread(Hostile, port, std::cref(stop), std::ref(reopened));
  std::this_thread::sleep_for(milliseconds(200));  // the hostile connections in place

  std::mutex mutex;
  std::vector<double> latencies;
  std::vector<std::thread> clients;
  const auto start = Clock::now();
  const auto interval = std::chrono::microseconds(1000000 * kClientThreads / kRate);
  for (int t = 0; t < kClientThreads; ++t) {
    clients.emplace_back([&, t] {
      auto next = start + interval * t / kClientThreads;
      std::vector<double> mine;
      while (next < start + kDuration) {
        std::this_thread::sleep_until(next);
        mine.push_back(HealthMs(port));
        next += interval;
      }
      std::lock_guard lock(mutex);
      latencies.insert(latencies.end(), mine.begin(), mine.end());
    });
  }
  for (std::thread& client : clients) client.join();
  stop = true;
  if (attacker.joinable()) attacker.join();
  figures.rssAfter = RssKb();
  server.Stop();

  figures.sent = static_cast<long>(latencies.size());
  std::vector<double> ok;
  for (double ms : latencies) {
    if (ms >= 0) ok.push_back(ms);
  }
  figures.answered = static_cast<long>(ok.size());
  std::sort(ok.begin(), ok.end());
  if (!ok.empty()) {
    figures.p50 = ok[ok.size() / 2];
    figures.p99 = ok[ok.size() * 99 / 100];
    figures.max = ok.back();
  }
  figures.reopened = reopened;
  return figures;
}

void Print(const char* name, const Figures& f, double seconds) {
  std::printf(
      "%-22s sent %ld, answered %ld (%.0f/s), /health p50 %.2f ms, p99 %.2f ms, max %.2f ms; "
      "hostile reopened %ld; RSS %ld -> %ld KiB\n",
      name, f.sent, f.answered, f.answered / seconds, f.p50, f.p99, f.max, f.reopened, f.rssBefore,
      f.rssAfter);
}

}  // namespace

int main() {
  const double seconds = std::chrono::duration<double>(kDuration).count();
  std::printf("GET /health at %d/s for %.0f s over fresh loopback connections\n", kRate, seconds);
  Print("reference (no hostile)", Run(false), seconds);
  Print("with 50 hostile", Run(true), seconds);
  return 0;
}
