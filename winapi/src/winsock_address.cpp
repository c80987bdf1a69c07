/*
 * Converts between Winsock socket addresses and the host layer's endpoints, for IPv4 and IPv6.
 * Ports and address bytes are copied as they stand, so they stay in network byte order in both
 * directions: port 80 remains the bytes 00 50.
 */
#include <cstring>

#include "winsock_socket.h"

namespace winapi_impl {

bool EndpointFromAddress(const sockaddr* address, int length, host::Endpoint* endpoint) {
  // The length must cover the family field before that field may be read.
  if (address == nullptr || length < static_cast<int>(sizeof(ADDRESS_FAMILY))) return false;
  *endpoint = host::Endpoint{};
  // A longer buffer, such as a sockaddr_storage, is accepted; one too short for its family falls
  // through to false.
  if (address->sa_family == AF_INET && length >= static_cast<int>(sizeof(sockaddr_in))) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(address);
    endpoint->family = host::Family::Inet;
    endpoint->port = in->sin_port;
    std::memcpy(endpoint->address, &in->sin_addr, 4);
    return true;
  }
  if (address->sa_family == AF_INET6 && length >= static_cast<int>(sizeof(sockaddr_in6))) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
    endpoint->family = host::Family::Inet6;
    endpoint->port = in6->sin6_port;
    endpoint->flowInfo = in6->sin6_flowinfo;
    std::memcpy(endpoint->address, &in6->sin6_addr, 16);
    endpoint->scopeId = in6->sin6_scope_id;
    return true;
  }
  return false;
}

// On entry *length is the room in the buffer, and on success it becomes the size written: 128
// becomes 16 for IPv4. On failure neither it nor the buffer is changed.
bool AddressFromEndpoint(const host::Endpoint& endpoint, sockaddr* address, int* length) {
  if (length == nullptr) return false;
  if (endpoint.family == host::Family::Inet) {
    if (address == nullptr || *length < static_cast<int>(sizeof(sockaddr_in))) return false;
    // Built in a zeroed local and then copied, so the padding is zero and the caller's buffer
    // needs no particular alignment.
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = endpoint.port;
    std::memcpy(&in.sin_addr, endpoint.address, 4);
    std::memcpy(address, &in, sizeof in);
    *length = sizeof in;
    return true;
  }
  if (endpoint.family == host::Family::Inet6) {
    if (address == nullptr || *length < static_cast<int>(sizeof(sockaddr_in6))) return false;
    sockaddr_in6 in6{};
    in6.sin6_family = AF_INET6;
    in6.sin6_port = endpoint.port;
    in6.sin6_flowinfo = endpoint.flowInfo;
    std::memcpy(&in6.sin6_addr, endpoint.address, 16);
    in6.sin6_scope_id = endpoint.scopeId;
    std::memcpy(address, &in6, sizeof in6);
    *length = sizeof in6;
    return true;
  }
  return false;
}

}  // namespace winapi_impl
