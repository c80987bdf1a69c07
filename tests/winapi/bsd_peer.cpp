#include "bsd_peer.h"

#include "socket_calls.h"

namespace bsd_peer {

intptr_t ConnectIPv4Loopback(int port) {
  const test_sockets::Socket socket = test_sockets::OpenStream(AF_INET);
  if (socket == test_sockets::kNoSocket) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
    return static_cast<intptr_t>(socket);
  test_sockets::CloseSocket(socket);
  return -1;
}

bool SendText(intptr_t socket, const std::string& text) {
  return send(static_cast<test_sockets::Socket>(socket), text.data(), static_cast<int>(text.size()),
              test_sockets::kNoSignal) == static_cast<int>(text.size());
}

void Close(intptr_t socket) {
  test_sockets::CloseSocket(static_cast<test_sockets::Socket>(socket));
}

}  // namespace bsd_peer
