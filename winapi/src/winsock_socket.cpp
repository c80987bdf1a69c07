#include <cstring>

#include "winsock_socket.h"

namespace winapi_impl {

SOCKET RegisterSocket(int fd) {
  return reinterpret_cast<SOCKET>(RegisterHandle(std::make_shared<SocketObject>(fd)));
}

std::shared_ptr<SocketObject> LookupSocket(SOCKET socket) {
  return LookupHandleAs<SocketObject>(reinterpret_cast<HANDLE>(socket));
}

}  // namespace winapi_impl

using namespace winapi_impl;

namespace {

int SocketFailure(DWORD error) { return Fail(error, SOCKET_ERROR); }

}  // namespace

SOCKET socket(int family, int type, int protocol) {
  if (!WinsockStarted()) return Fail(WSANOTINITIALISED, INVALID_SOCKET);
  if (family != AF_INET && family != AF_INET6) return Fail(WSAEAFNOSUPPORT, INVALID_SOCKET);
  if (type != SOCK_STREAM || (protocol != 0 && protocol != IPPROTO_TCP))
    return Fail(WSAEOPNOTSUPP, INVALID_SOCKET);
  int fd = host::OpenStreamSocket(family == AF_INET ? host::Family::Inet : host::Family::Inet6);
  if (fd < 0) return Fail(WSAENETDOWN, INVALID_SOCKET);
  return RegisterSocket(fd);
}

int setsockopt(SOCKET socket, int level, int name, const char* value, int length) {
  auto object = LookupSocket(socket);
  if (!object) return SocketFailure(WSAENOTSOCK);
  // Windows reads a DWORD for each of these; a BOOL or int of the same size is accepted alike.
  if (value == nullptr || length < static_cast<int>(sizeof(DWORD))) return SocketFailure(WSAEFAULT);
  DWORD number;
  std::memcpy(&number, value, sizeof number);
  host::Option option;
  if (level == SOL_SOCKET && name == SO_RCVTIMEO) {
    option = host::Option::ReceiveTimeout;
  } else if (level == SOL_SOCKET && name == SO_SNDTIMEO) {
    option = host::Option::SendTimeout;
  } else if (level == IPPROTO_TCP && name == TCP_NODELAY) {
    option = host::Option::NoDelay;
  } else if (level == IPPROTO_IPV6 && name == IPV6_V6ONLY) {
    option = host::Option::V6Only;
  } else {
    return SocketFailure(WSAENOPROTOOPT);
  }
  return host::SetOption(object->Fd(), option, number) ? 0 : SocketFailure(WSAEINVAL);
}

int bind(SOCKET socket, const sockaddr* address, int length) {
  auto object = LookupSocket(socket);
  if (!object) return SocketFailure(WSAENOTSOCK);
  host::Endpoint endpoint;
  if (!EndpointFromAddress(address, length, &endpoint)) return SocketFailure(WSAEFAULT);
  return host::Bind(object->Fd(), endpoint) ? 0 : SocketFailure(WSAEADDRINUSE);
}

int listen(SOCKET socket, int backlog) {
  auto object = LookupSocket(socket);
  if (!object) return SocketFailure(WSAENOTSOCK);
  return host::Listen(object->Fd(), backlog) ? 0 : SocketFailure(WSAEINVAL);
}

int getsockname(SOCKET socket, sockaddr* address, int* length) {
  auto object = LookupSocket(socket);
  if (!object) return SocketFailure(WSAENOTSOCK);
  host::Endpoint endpoint;
  if (!host::LocalEndpoint(object->Fd(), &endpoint)) return SocketFailure(WSAEINVAL);
  return AddressFromEndpoint(endpoint, address, length) ? 0 : SocketFailure(WSAEFAULT);
}

SOCKET accept(SOCKET socket, sockaddr* address, int* length) {
  auto object = LookupSocket(socket);
  if (!object) return Fail(WSAENOTSOCK, INVALID_SOCKET);
  host::Endpoint peer;
  int fd = host::Accept(object->Fd(), &peer);
  if (fd < 0) return Fail(WSAEINVAL, INVALID_SOCKET);
  if (address != nullptr && !AddressFromEndpoint(peer, address, length)) {
    host::Close(fd);
    return Fail(WSAEFAULT, INVALID_SOCKET);
  }
  return RegisterSocket(fd);
}

namespace {

// No caller here passes flags to recv or send; only 0 is accepted.
template <class Buffer, class HostCall>
int Transfer(SOCKET socket, Buffer buffer, int length, int flags, HostCall hostCall) {
  auto object = LookupSocket(socket);
  if (!object) return SocketFailure(WSAENOTSOCK);
  if (flags != 0) return SocketFailure(WSAEOPNOTSUPP);
  if (buffer == nullptr || length < 0) return SocketFailure(WSAEFAULT);
  long n = hostCall(object->Fd(), buffer, static_cast<size_t>(length));
  return n < 0 ? SocketFailure(WSAECONNRESET) : static_cast<int>(n);
}

}  // namespace

int recv(SOCKET socket, char* buffer, int length, int flags) {
  return Transfer(socket, buffer, length, flags, host::Receive);
}

int send(SOCKET socket, const char* buffer, int length, int flags) {
  return Transfer(socket, buffer, length, flags, host::Send);
}

int shutdown(SOCKET socket, int how) {
  auto object = LookupSocket(socket);
  if (!object) return SocketFailure(WSAENOTSOCK);
  host::Direction direction;
  switch (how) {
    case SD_RECEIVE:
      direction = host::Direction::Receive;
      break;
    case SD_SEND:
      direction = host::Direction::Send;
      break;
    case SD_BOTH:
      direction = host::Direction::Both;
      break;
    default:
      return SocketFailure(WSAEINVAL);
  }
  return host::Shutdown(object->Fd(), direction) ? 0 : SocketFailure(WSAENOTCONN);
}

int closesocket(SOCKET socket) {
  if (!LookupSocket(socket)) return SocketFailure(WSAENOTSOCK);
  return CloseHandle(reinterpret_cast<HANDLE>(socket)) ? 0 : SocketFailure(WSAENOTSOCK);
}
