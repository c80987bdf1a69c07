#include "wire.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace cordane {

namespace {

// Repeats a send or a receive for the bytes still missing; a call that moves none fails the whole.
template <class Byte, class Call>
bool RepeatUntilDone(Byte* bytes, size_t count, Call call) {
  while (count > 0) {
    const int done = call(bytes, static_cast<int>((std::min<size_t>)(count, INT_MAX)));
    if (done <= 0) return false;
    bytes += done;
    count -= static_cast<size_t>(done);
  }
  return true;
}

}  // namespace

bool SendAll(SOCKET socket, const char* bytes, size_t count) {
  return RepeatUntilDone(bytes, count,
                         [socket](const char* p, int n) { return send(socket, p, n, 0); });
}

bool RecvAll(SOCKET socket, char* buffer, size_t count) {
  return RepeatUntilDone(buffer, count, [socket](char* p, int n) { return recv(socket, p, n, 0); });
}

bool SendFrame(SOCKET socket, std::string_view payload, int32_t maxBytes) {
  if (payload.empty() || payload.size() > static_cast<uint64_t>(static_cast<int64_t>(maxBytes)))
    return false;
  // A small frame goes out whole from one buffer: one send instead of two, and a peer waiting for
  // the header is woken once, with the payload already there.
  char frame[kSingleSendFrameBytes];
  uint64_t length = payload.size();
  for (int i = kFrameHeaderBytes - 1; i >= 0; --i) {
    frame[i] = static_cast<char>(length & 0xFF);
    length >>= 8;
  }
  if (payload.size() <= sizeof frame - kFrameHeaderBytes) {
    std::memcpy(frame + kFrameHeaderBytes, payload.data(), payload.size());
    return SendAll(socket, frame, kFrameHeaderBytes + payload.size());
  }
  return SendAll(socket, frame, kFrameHeaderBytes) &&
         SendAll(socket, payload.data(), payload.size());
}

uint64_t DecodeFrameLength(const unsigned char header[kFrameHeaderBytes]) {
  uint64_t length = 0;
  for (size_t i = 0; i < kFrameHeaderBytes; ++i) length = (length << 8) | header[i];
  return length;
}

void CloseSocket(SOCKET socket) {
  if (socket == INVALID_SOCKET) return;
  shutdown(socket, SD_BOTH);
  closesocket(socket);
}

std::string FormatEndpoint(const sockaddr* address, int length) {
  char host[NI_MAXHOST];
  char port[NI_MAXSERV];
  if (getnameinfo(address, length, host, sizeof host, port, sizeof port,
                  NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
    return "unknown";
  }
  return std::string(host) + ":" + port;
}

bool IsLoopbackPeer(const sockaddr* address, int length) {
  if (address == nullptr || length < static_cast<int>(sizeof(sockaddr_in6)) ||
      address->sa_family != AF_INET6) {
    return false;
  }
  sockaddr_in6 peer;
  std::memcpy(&peer, address, sizeof peer);
  static constexpr unsigned char kLoopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  static constexpr unsigned char kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  const unsigned char* bytes = peer.sin6_addr.s6_addr;
  if (std::memcmp(bytes, kLoopback, sizeof kLoopback) == 0) return true;
  return std::memcmp(bytes, kMappedPrefix, sizeof kMappedPrefix) == 0 && bytes[12] == 127;
}

}  // namespace cordane
