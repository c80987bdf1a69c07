// The BSD socket calls whose names, types or start-up differ between POSIX and Windows Sockets,
// under one name each; the rest (bind, connect, send, recv, getsockname, inet_pton) is common.
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace test_sockets {

#ifdef _WIN32
using Socket = SOCKET;
inline constexpr Socket kNoSocket = INVALID_SOCKET;
// Windows raises no signal on writing to a closed connection.
inline constexpr int kNoSignal = 0;

// Windows Sockets must be started once per process before the first socket.
inline Socket OpenStream(int family) {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started ? ::socket(family, SOCK_STREAM, IPPROTO_TCP) : kNoSocket;
}
inline void CloseSocket(Socket socket) { ::closesocket(socket); }
inline int Poll(pollfd* fds, unsigned long count, int timeoutMs) {
  return ::WSAPoll(fds, count, timeoutMs);
}
#else
using Socket = int;
inline constexpr Socket kNoSocket = -1;
inline constexpr int kNoSignal = MSG_NOSIGNAL;

inline Socket OpenStream(int family) { return ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0); }
inline void CloseSocket(Socket socket) { ::close(socket); }
inline int Poll(pollfd* fds, nfds_t count, int timeoutMs) { return ::poll(fds, count, timeoutMs); }
#endif

}  // namespace test_sockets
