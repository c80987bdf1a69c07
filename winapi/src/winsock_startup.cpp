#include <atomic>
#include <bit>
#include <cstring>

#include "winsock_socket.h"

namespace winapi_impl {
namespace {

std::atomic<bool> started{false};

}  // namespace

bool WinsockStarted() { return started.load(); }

}  // namespace winapi_impl

namespace winapi_winsock {
const IN6_ADDR in6addr_any{};
}

int WSAStartup(WORD versionRequested, LPWSADATA data) {
  constexpr WORD kHighest = MAKEWORD(2, 2);
  if ((versionRequested & 0xff) == 0) return WSAVERNOTSUPPORTED;
  if (data == nullptr) return WSAEFAULT;
  std::memset(data, 0, sizeof *data);
  const bool aboveHighest = (versionRequested & 0xff) > 2 ||
                            ((versionRequested & 0xff) == 2 && (versionRequested >> 8) > 2);
  data->wVersion = aboveHighest ? kHighest : versionRequested;
  data->wHighVersion = kHighest;
  std::strcpy(data->szDescription, "WinSock 2.0");
  std::strcpy(data->szSystemStatus, "Running");
  winapi_impl::started.store(true);
  return 0;
}

u_short htons(u_short value) {
  if constexpr (std::endian::native == std::endian::big) return value;
  return static_cast<u_short>((value << 8) | (value >> 8));
}

u_short ntohs(u_short value) { return htons(value); }
