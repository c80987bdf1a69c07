#include "gated_server.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#ifndef _WIN32
#include <poll.h>
#endif

namespace vistrel {

namespace {

using Clock = std::chrono::steady_clock;

// Per write, as the library's own write time-out; the whole reply gets a little more.
constexpr auto kWriteWait = std::chrono::seconds(2);
constexpr auto kReplyDeadline = std::chrono::seconds(5);

#ifdef _WIN32
constexpr int kSendFlags = 0;
bool WaitWritable(socket_t socket, int timeoutMs) {
  WSAPOLLFD fd{socket, POLLOUT, 0};
  return WSAPoll(&fd, 1, timeoutMs) > 0;
}
#else
constexpr int kSendFlags = MSG_NOSIGNAL;
bool WaitWritable(socket_t socket, int timeoutMs) {
  pollfd fd{socket, POLLOUT, 0};
  return poll(&fd, 1, timeoutMs) > 0 && (fd.revents & POLLOUT) != 0;
}
#endif

void Describe(const sockaddr_storage& address, std::string& ip, int& port) {
  char text[64] = {};
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    port = ntohs(v4.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    port = ntohs(v6.sin6_port);
  }
  ip = text;
}

// A request already read whole, served from memory; the reply goes to the socket.
class BufferedRequestStream : public httplib::Stream {
 public:
  BufferedRequestStream(socket_t socket, const std::string& request)
      : connection(socket), request(request), deadline(Clock::now() + kReplyDeadline) {}

  bool is_readable() const override { return position < request.size(); }
  bool is_writable() const override { return WaitWritable(connection, static_cast<int>(WaitMs())); }

  ssize_t read(char* ptr, size_t size) override {
    const size_t n = std::min(size, request.size() - position);
    std::memcpy(ptr, request.data() + position, n);
    position += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    size_t sent = 0;
    while (sent < size) {
      const auto n = send(connection, ptr + sent, static_cast<int>(size - sent), kSendFlags);
      if (n > 0) {
        sent += static_cast<size_t>(n);
      } else if (!WaitWritable(connection, static_cast<int>(WaitMs()))) {
        return -1;
      }
    }
    return static_cast<ssize_t>(size);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getpeername(connection, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      Describe(address, ip, port);
    }
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(connection, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      Describe(address, ip, port);
    }
  }
  socket_t socket() const override { return connection; }

 private:
  // Milliseconds to wait for room to write: the per-write wait, cut by the reply's deadline.
  long long WaitMs() const {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return std::max<long long>(
        0, std::min<long long>(left.count(), std::chrono::milliseconds(kWriteWait).count()));
  }

  socket_t connection;
  const std::string& request;
  size_t position = 0;
  Clock::time_point deadline;
};

// The library's accept loop hands each connection to a queue of this kind; it goes to the gate.
class GateQueue : public httplib::TaskQueue {
 public:
  explicit GateQueue(ConnectionGate& gate) : gate(gate) {}
  void enqueue(std::function<void()> admit) override { admit(); }
  void shutdown() override { gate.Shutdown(); }

 private:
  ConnectionGate& gate;
};

}  // namespace

GatedServer::GatedServer(GateLimits limits) : gate(*this, limits) {
  new_task_queue = [this] {
    gate.Start();
    return new GateQueue(gate);
  };
}

bool GatedServer::process_and_close_socket(socket_t socket) {
  gate.Admit(socket);
  return true;
}

void GatedServer::Serve(socket_t socket, const std::string& request) {
  BufferedRequestStream stream(socket, request);
  bool closed = false;
  process_request(stream, true, closed, nullptr);
}

}  // namespace vistrel
