// Socket helpers of the wire protocol: whole sends and receives, frames, peer texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "winapi/winsock.h"

namespace cordane {

inline constexpr size_t kFrameHeaderBytes = 8;
// Frames up to this size, header included, are copied together and sent with one call; the copy is
// on the sending thread's stack, which stays small.
inline constexpr size_t kSingleSendFrameBytes = 1024;

bool SendAll(SOCKET socket, const char* bytes, size_t count);
bool RecvAll(SOCKET socket, char* buffer, size_t count);
// One frame: 8-byte big-endian length, then the payload, which must be 1 to maxBytes bytes long.
// The caller holds the session's sendMutex.
bool SendFrame(SOCKET socket, std::string_view payload, int32_t maxBytes);
uint64_t DecodeFrameLength(const unsigned char header[kFrameHeaderBytes]);

void CloseSocket(SOCKET socket);

// Numeric host, a colon and the numeric port, or "unknown".
std::string FormatEndpoint(const sockaddr* address, int length);
// ::1 or an IPv4-mapped address in 127.0.0.0/8.
bool IsLoopbackPeer(const sockaddr* address, int length);

}  // namespace cordane
