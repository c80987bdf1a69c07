// Sockets as kernel objects: a SOCKET is a handle of the process-wide table, so a value is never
// reused while a call on another thread may still hold it, as a host descriptor number would be.
#pragma once

#include <memory>

#include "kernel_object.h"
#include "winapi/winsock.h"
#include "winsock_host.h"

namespace winapi_impl {

class SocketObject final : public KernelObject {
 public:
  explicit SocketObject(int fd) : fd(fd) {}
  ~SocketObject() override { host::Close(fd); }
  // Windows fails the calls that other threads are blocked in when a socket is closed; the host
  // wakes them on a shutdown, and the descriptor itself is closed once the last of them has let go.
  void OnClose() override { host::Shutdown(fd, host::Direction::Both); }
  int Fd() const { return fd; }

 private:
  const int fd;
};

SOCKET RegisterSocket(int fd);
std::shared_ptr<SocketObject> LookupSocket(SOCKET socket);
bool WinsockStarted();

// Windows address records to the seam's form and back; false when the family or length is wrong.
bool EndpointFromAddress(const sockaddr* address, int length, host::Endpoint* endpoint);
bool AddressFromEndpoint(const host::Endpoint& endpoint, sockaddr* address, int* length);

}  // namespace winapi_impl
