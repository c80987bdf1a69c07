// The host's BSD sockets behind a seam that uses neither Windows' constants nor the host's: the two
// sets of headers declare the same names, so each side includes only its own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace winapi_impl::host {

enum class Family { Unspecified, Inet, Inet6 };

// An address as both sides understand it; numbers in network byte order as they are on the wire.
struct Endpoint {
  Family family = Family::Unspecified;
  uint16_t port = 0;
  uint32_t flowInfo = 0;
  uint8_t address[16] = {};  // the first 4 bytes for IPv4
  uint32_t scopeId = 0;
};

enum class Option { NoDelay, V6Only, ReceiveTimeout, SendTimeout };
enum class Direction { Receive, Send, Both };

// Descriptors are -1 on failure; lengths are -1 on failure.
int OpenStreamSocket(Family family);
bool SetOption(int fd, Option option, uint32_t value);  // time-outs in milliseconds, 0 for none
bool Bind(int fd, const Endpoint& endpoint);
bool Listen(int fd, int backlog);
int Accept(int fd, Endpoint* peer);
bool LocalEndpoint(int fd, Endpoint* endpoint);
long Receive(int fd, void* buffer, size_t length);
long Send(int fd, const void* buffer, size_t length);
bool Shutdown(int fd, Direction direction);
void Close(int fd);

struct PollEntry {
  int fd;
  bool wantRead, wantWrite, wantExcept;
  bool readReady, writeReady, exceptReady;
};
// Waits until an entry is ready or the time-out (milliseconds, -1 for none) has passed; returns the
// number of ready entries, 0 on time-out, -1 on failure.
int Poll(PollEntry* entries, size_t count, int timeoutMs);

// Numeric host and service texts; a null buffer is not asked for.
bool NumericNameInfo(const Endpoint& endpoint, char* host, size_t hostLength, char* service,
                     size_t serviceLength);

}  // namespace winapi_impl::host
