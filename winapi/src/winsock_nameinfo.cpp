#include "winsock_socket.h"

using namespace winapi_impl;

int getnameinfo(const SOCKADDR* address, int length, PCHAR host, DWORD hostLength, PCHAR service,
                DWORD serviceLength, int flags) {
  // Only the numeric forms are offered: nothing here looks names up.
  if (flags != (NI_NUMERICHOST | NI_NUMERICSERV)) return WSAEINVAL;
  host::Endpoint endpoint;
  if (!EndpointFromAddress(address, length, &endpoint)) return WSAEFAULT;
  if (host == nullptr) hostLength = 0;
  if (service == nullptr) serviceLength = 0;
  if (hostLength == 0 && serviceLength == 0) return WSAEINVAL;
  bool ok = host::NumericNameInfo(endpoint, hostLength != 0 ? host : nullptr, hostLength,
                                  serviceLength != 0 ? service : nullptr, serviceLength);
  return ok ? 0 : WSAEFAULT;
}
