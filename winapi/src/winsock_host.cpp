#include "winsock_host.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

namespace winapi_impl::host {
namespace {

int HostFamily(Family family) {
  switch (family) {
    case Family::Inet:
      return AF_INET;
    case Family::Inet6:
      return AF_INET6;
    case Family::Unspecified:
      break;
  }
  return AF_UNSPEC;
}

socklen_t ToHost(const Endpoint& endpoint, sockaddr_storage* address) {
  std::memset(address, 0, sizeof *address);
  if (endpoint.family == Family::Inet) {
    auto* in = reinterpret_cast<sockaddr_in*>(address);
    in->sin_family = AF_INET;
    in->sin_port = endpoint.port;
    std::memcpy(&in->sin_addr, endpoint.address, 4);
    return sizeof *in;
  }
  if (endpoint.family == Family::Inet6) {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(address);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = endpoint.port;
    in6->sin6_flowinfo = endpoint.flowInfo;
    std::memcpy(&in6->sin6_addr, endpoint.address, 16);
    in6->sin6_scope_id = endpoint.scopeId;
    return sizeof *in6;
  }
  return 0;
}

bool FromHost(const sockaddr_storage& address, Endpoint* endpoint) {
  *endpoint = Endpoint{};
  if (address.ss_family == AF_INET) {
    const auto& in = reinterpret_cast<const sockaddr_in&>(address);
    endpoint->family = Family::Inet;
    endpoint->port = in.sin_port;
    std::memcpy(endpoint->address, &in.sin_addr, 4);
    return true;
  }
  if (address.ss_family == AF_INET6) {
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
    endpoint->family = Family::Inet6;
    endpoint->port = in6.sin6_port;
    endpoint->flowInfo = in6.sin6_flowinfo;
    std::memcpy(endpoint->address, &in6.sin6_addr, 16);
    endpoint->scopeId = in6.sin6_scope_id;
    return true;
  }
  return false;
}

bool SetTimeout(int fd, int name, uint32_t milliseconds) {
  timeval value{static_cast<time_t>(milliseconds / 1000),
                static_cast<suseconds_t>(milliseconds % 1000 * 1000)};
  return setsockopt(fd, SOL_SOCKET, name, &value, sizeof value) == 0;
}

bool SetFlag(int fd, int level, int name, uint32_t value) {
  int flag = value != 0 ? 1 : 0;
  return setsockopt(fd, level, name, &flag, sizeof flag) == 0;
}

}  // namespace

int OpenStreamSocket(Family family) {
  int fd = socket(HostFamily(family), SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) return -1;
  // Windows lets a listener bind a port whose earlier connections still linger in TIME_WAIT, and
  // refuses a port that another socket listens on; the host does the same only with this option.
  int reuse = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  return fd;
}

bool SetOption(int fd, Option option, uint32_t value) {
  switch (option) {
    case Option::NoDelay:
      return SetFlag(fd, IPPROTO_TCP, TCP_NODELAY, value);
    case Option::V6Only:
      return SetFlag(fd, IPPROTO_IPV6, IPV6_V6ONLY, value);
    case Option::ReceiveTimeout:
      return SetTimeout(fd, SO_RCVTIMEO, value);
    case Option::SendTimeout:
      return SetTimeout(fd, SO_SNDTIMEO, value);
  }
  return false;
}

bool Bind(int fd, const Endpoint& endpoint) {
  sockaddr_storage address;
  socklen_t length = ToHost(endpoint, &address);
  return length != 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
}

bool Listen(int fd, int backlog) { return listen(fd, backlog) == 0; }

int Accept(int fd, Endpoint* peer) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  int client;
  do {
    client = accept4(fd, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC);
  } while (client < 0 && errno == EINTR);
  if (client >= 0 && peer != nullptr) FromHost(address, peer);
  return client;
}

bool LocalEndpoint(int fd, Endpoint* endpoint) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  return getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
         FromHost(address, endpoint);
}

long Receive(int fd, void* buffer, size_t length) {
  ssize_t n;
  do {
    n = recv(fd, buffer, length, 0);
  } while (n < 0 && errno == EINTR);
  return n;
}

long Send(int fd, const void* buffer, size_t length) {
  // A peer that has gone must give an error, not end the process with SIGPIPE as the host would.
  ssize_t n;
  do {
    n = send(fd, buffer, length, MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  return n;
}

bool Shutdown(int fd, Direction direction) {
  int how = direction == Direction::Receive ? SHUT_RD
            : direction == Direction::Send  ? SHUT_WR
                                            : SHUT_RDWR;
  return shutdown(fd, how) == 0;
}

void Close(int fd) { close(fd); }

int Poll(PollEntry* entries, size_t count, int timeoutMs) {
  std::vector<pollfd> fds(count);
  for (size_t i = 0; i < count; ++i) {
    fds[i].fd = entries[i].fd;
    fds[i].events = static_cast<short>((entries[i].wantRead ? POLLIN : 0) |
                                       (entries[i].wantWrite ? POLLOUT : 0) |
                                       (entries[i].wantExcept ? POLLPRI : 0));
  }
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  int result;
  for (;;) {
    int wait = timeoutMs;
    if (timeoutMs > 0) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      wait = left > 0 ? static_cast<int>(left) : 0;
    }
    result = poll(fds.data(), fds.size(), wait);
    if (result >= 0 || errno != EINTR) break;
  }
  if (result < 0) return -1;
  int ready = 0;
  for (size_t i = 0; i < count; ++i) {
    // A closed or failed connection counts as readable: the next receive reports it.
    const short events = fds[i].revents;
    entries[i].readReady = entries[i].wantRead && (events & (POLLIN | POLLHUP | POLLERR)) != 0;
    entries[i].writeReady = entries[i].wantWrite && (events & (POLLOUT | POLLERR)) != 0;
    entries[i].exceptReady = entries[i].wantExcept && (events & POLLPRI) != 0;
    ready += entries[i].readReady + entries[i].writeReady + entries[i].exceptReady;
  }
  return ready;
}

bool NumericNameInfo(const Endpoint& endpoint, char* host, size_t hostLength, char* service,
                     size_t serviceLength) {
  sockaddr_storage address;
  socklen_t length = ToHost(endpoint, &address);
  if (length == 0) return false;
  const int flags = NI_NUMERICHOST | NI_NUMERICSERV;
  return getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host,
                     static_cast<socklen_t>(hostLength), service,
                     static_cast<socklen_t>(serviceLength), flags) == 0;
}

}  // namespace winapi_impl::host
