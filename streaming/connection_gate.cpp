#include "connection_gate.h"

#include <algorithm>
#include <cstring>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <fcntl.h>
#include <poll.h>
#endif

namespace vistrel {

namespace {

using Clock = std::chrono::steady_clock;

// A closed connection's peer may still be sending the body it was refused; reading a little longer
// lets the reply reach it before the close resets the connection.
constexpr auto kLinger = std::chrono::milliseconds(500);
constexpr const char* kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

#ifdef _WIN32
using PollFd = WSAPOLLFD;
int PollSockets(PollFd* fds, size_t count, int timeoutMs) {
  return WSAPoll(fds, static_cast<ULONG>(count), timeoutMs);
}
void SetNonBlocking(socket_t socket) {
  u_long on = 1;
  ioctlsocket(socket, FIONBIO, &on);
}
bool WouldBlock() { return WSAGetLastError() == WSAEWOULDBLOCK; }
constexpr int kSendFlags = 0;
constexpr int kShutWrite = SD_SEND;
#else
using PollFd = pollfd;
int PollSockets(PollFd* fds, size_t count, int timeoutMs) {
  return poll(fds, static_cast<nfds_t>(count), timeoutMs);
}
void SetNonBlocking(socket_t socket) {
  fcntl(socket, F_SETFL, fcntl(socket, F_GETFL) | O_NONBLOCK);
}
bool WouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }
constexpr int kSendFlags = MSG_NOSIGNAL;
constexpr int kShutWrite = SHUT_WR;
#endif

ssize_t Receive(socket_t socket, char* buffer, size_t size) {
  return recv(socket, buffer, static_cast<int>(size), 0);
}

// Short replies on a fresh connection fit its send buffer; whatever does not is dropped.
void SendOnce(socket_t socket, const std::string& bytes) {
  send(socket, bytes.data(), static_cast<int>(bytes.size()), kSendFlags);
}

socket_t OpenWakeSocket() {
  socket_t s = socket(AF_INET, SOCK_DGRAM, 0);
  if (s == INVALID_SOCKET) return s;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    httplib::detail::close_socket(s);
    return INVALID_SOCKET;
  }
  SetNonBlocking(s);
  return s;
}

int MillisecondsUntil(Clock::time_point when, Clock::time_point now) {
  if (when <= now) return 0;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(when - now).count());
}

}  // namespace

struct ConnectionGate::Connection {
  enum class Phase { Head, Body, Closing };

  explicit Connection(socket_t socket) : socket(socket) {}

  socket_t socket;
  Phase phase = Phase::Head;
  std::string bytes;
  RequestHead head;
  size_t need = 0;  // Body: the whole request's size
  Clock::time_point accepted, lastRead, closeBy;

  Clock::time_point Deadline(const GateLimits& limits) const {
    if (phase == Phase::Closing) return closeBy;
    return std::min(accepted + limits.requestDeadline, lastRead + limits.silence);
  }
};

ConnectionGate::ConnectionGate(IGatePolicy& policy, GateLimits limits)
    : policy(policy), limits(limits) {}

ConnectionGate::~ConnectionGate() {
  Shutdown();
  if (wakeSocket != INVALID_SOCKET) httplib::detail::close_socket(wakeSocket);
}

void ConnectionGate::Start() {
  wakeSocket = OpenWakeSocket();
  if (wakeSocket == INVALID_SOCKET) return;  // the gate stays shut: every connection is closed
  gateRunning = true;
  gateThread = std::thread(&ConnectionGate::PollLoop, this);
  for (size_t i = 0; i < limits.workers; ++i) {
    workerThreads.emplace_back(&ConnectionGate::WorkerLoop, this);
  }
}

void ConnectionGate::Admit(socket_t socket) {
  SetNonBlocking(socket);
  {
    std::lock_guard lock(mutex);
    if (!gateRunning) {
      httplib::detail::close_socket(socket);
      return;
    }
    arrivals.push_back(socket);
    ++held;
  }
  Wake();
}

void ConnectionGate::Shutdown() {
  {
    std::lock_guard lock(mutex);
    if (stopping) return;
    stopping = true;
  }
  Wake();
  if (gateThread.joinable()) gateThread.join();
  {
    std::lock_guard lock(mutex);
    workersDone = true;  // only now: the gate thread may have handed over a request as it stopped
  }
  workCv.notify_all();
  for (std::thread& worker : workerThreads) worker.join();
  workerThreads.clear();
}

void ConnectionGate::Wake() {
  if (wakeSocket == INVALID_SOCKET) return;
  const char byte = 0;
  send(wakeSocket, &byte, 1, 0);
}

void ConnectionGate::Close(socket_t socket) {
  httplib::detail::close_socket(socket);
  std::lock_guard lock(mutex);
  --held;
}

void ConnectionGate::Refuse(Connection& connection, const std::string& reply) {
  SendOnce(connection.socket, reply);
  shutdown(connection.socket, kShutWrite);
  connection.phase = Connection::Phase::Closing;
  connection.closeBy = Clock::now() + kLinger;
  connection.bytes = std::string();
}

// New connections join; over the bound, a connection already closing goes first, then the oldest
// one still unfinished, and only when every held connection is past reading the newcomer itself.
void ConnectionGate::TakeArrivals(std::vector<Connection>& connections) {
  std::vector<socket_t> fresh, served;
  size_t total;
  {
    std::lock_guard lock(mutex);
    fresh.swap(arrivals);
    served.swap(finished);
    total = held;
  }
  const auto now = Clock::now();
  for (socket_t socket : served) {
    Connection closing(socket);
    closing.phase = Connection::Phase::Closing;
    closing.closeBy = now + kLinger;
    shutdown(socket, kShutWrite);
    connections.push_back(std::move(closing));
  }
  for (socket_t socket : fresh) {
    Connection connection(socket);
    connection.accepted = connection.lastRead = now;
    connections.push_back(std::move(connection));
  }
  while (total > limits.maxConnections) {
    auto victim = std::find_if(connections.begin(), connections.end(), [](const Connection& c) {
      return c.phase == Connection::Phase::Closing;
    });
    if (victim == connections.end()) {
      victim = std::min_element(
          connections.begin(), connections.end(),
          [](const Connection& a, const Connection& b) { return a.accepted < b.accepted; });
    }
    if (victim == connections.end()) break;  // every held connection is with a worker
    if (victim->phase != Connection::Phase::Closing) {
      SendOnce(victim->socket, policy.Refuse(IGatePolicy::Refusal::Busy));
    }
    Close(victim->socket);
    connections.erase(victim);
    --total;
  }
}

bool ConnectionGate::OnReadable(Connection& connection) {
  char buffer[16384];
  if (connection.phase == Connection::Phase::Closing) {
    const ssize_t n = Receive(connection.socket, buffer, sizeof buffer);
    return n > 0 || (n < 0 && WouldBlock());
  }
  const size_t wanted = connection.phase == Connection::Phase::Head
                            ? limits.head.maxBytes + 1 - connection.bytes.size()
                            : connection.need - connection.bytes.size();
  const ssize_t n = Receive(connection.socket, buffer, std::min(wanted, sizeof buffer));
  if (n < 0 && WouldBlock()) return true;
  if (n <= 0) return false;  // the peer left before its request was complete
  connection.bytes.append(buffer, static_cast<size_t>(n));
  connection.lastRead = Clock::now();
  // The head is looked at again only when a line ended or the limit was reached.
  if (connection.phase == Connection::Phase::Head &&
      std::memchr(buffer, '\n', static_cast<size_t>(n)) == nullptr &&
      connection.bytes.size() <= limits.head.maxBytes) {
    return true;
  }
  return OnProgress(connection);
}

bool ConnectionGate::OnProgress(Connection& connection) {
  if (connection.phase == Connection::Phase::Head) {
    switch (ScanRequestHead(connection.bytes, limits.head, connection.head)) {
      case HeadStatus::Incomplete:
        return true;
      case HeadStatus::TooLarge:
        Refuse(connection, policy.Refuse(IGatePolicy::Refusal::TooLarge));
        return true;
      case HeadStatus::Complete:
        break;
    }
    IGatePolicy::Admission admission = policy.Admit(connection.head);
    if (admission.action == IGatePolicy::Admission::Action::Reply) {
      Refuse(connection, admission.reply);
      return true;
    }
    connection.need = connection.head.size;
    if (admission.action == IGatePolicy::Admission::Action::ReadBody) {
      connection.need += static_cast<size_t>(connection.head.contentLength);
      if (connection.head.expectContinue && connection.bytes.size() < connection.need) {
        SendOnce(connection.socket, kContinue);
      }
    }
    connection.phase = Connection::Phase::Body;
  }
  if (connection.bytes.size() < connection.need) return true;
  connection.bytes.resize(connection.need);  // one request a connection: the rest is not read
  {
    std::lock_guard lock(mutex);
    ready.emplace_back(connection.socket, std::move(connection.bytes));
  }
  workCv.notify_one();
  connection.socket = INVALID_SOCKET;  // a worker's now
  return false;
}

void ConnectionGate::PollLoop() {
  std::vector<Connection> connections;
  std::vector<PollFd> fds;
  char drain[64];
  while (true) {
    TakeArrivals(connections);
    {
      std::lock_guard lock(mutex);
      if (stopping) break;
    }
    auto now = Clock::now();
    int timeoutMs = -1;
    fds.assign(1, PollFd{});
    fds[0].fd = wakeSocket;
    fds[0].events = POLLIN;
    for (const Connection& connection : connections) {
      PollFd fd{};
      fd.fd = connection.socket;
      fd.events = POLLIN;
      fds.push_back(fd);
      const int wait = MillisecondsUntil(connection.Deadline(limits), now);
      timeoutMs = timeoutMs < 0 ? wait : std::min(timeoutMs, wait);
    }
    PollSockets(fds.data(), fds.size(), timeoutMs);
    if (fds[0].revents != 0) {
      while (Receive(wakeSocket, drain, sizeof drain) > 0) {
      }
    }

    now = Clock::now();
    std::vector<Connection> kept;
    kept.reserve(connections.size());
    for (size_t i = 0; i < connections.size(); ++i) {
      Connection& connection = connections[i];
      bool keep = true;
      if (fds[i + 1].revents != 0) keep = OnReadable(connection);
      if (keep && Clock::now() >= connection.Deadline(limits)) {
        if (connection.phase == Connection::Phase::Closing) {
          keep = false;
        } else if (connection.bytes.empty()) {
          keep = false;  // never said anything: an idle connection, closed without a word
        } else {
          Refuse(connection, policy.Refuse(IGatePolicy::Refusal::TimedOut));
        }
      }
      if (keep) {
        kept.push_back(std::move(connection));
      } else if (connection.socket != INVALID_SOCKET) {
        Close(connection.socket);
      }
    }
    connections.swap(kept);
  }

  const std::string stopping = policy.Refuse(IGatePolicy::Refusal::Stopping);
  for (Connection& connection : connections) {
    if (connection.phase != Connection::Phase::Closing) SendOnce(connection.socket, stopping);
    Close(connection.socket);
  }
  std::vector<socket_t> left;
  {
    std::lock_guard lock(mutex);
    gateRunning = false;
    left.swap(arrivals);
    left.insert(left.end(), finished.begin(), finished.end());
    finished.clear();
  }
  for (socket_t socket : left) Close(socket);
}

void ConnectionGate::WorkerLoop() {
  while (true) {
    std::unique_lock lock(mutex);
    workCv.wait(lock, [&] { return !ready.empty() || workersDone; });
    if (ready.empty()) return;
    auto [socket, request] = std::move(ready.front());
    ready.pop_front();
    lock.unlock();

    try {
      policy.Serve(socket, request);
    } catch (...) {
      // the connection closes without a reply
    }

    lock.lock();
    if (gateRunning) {
      finished.push_back(socket);
      lock.unlock();
      Wake();
    } else {
      lock.unlock();
      Close(socket);
    }
  }
}

}  // namespace vistrel
