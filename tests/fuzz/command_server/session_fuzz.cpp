// What a tool sends after the greeting, as raw bytes on a real loopback connection: frames, partial
// frames, declarations, commands. The server must read it to its end and close; whatever it queued,
// the host answers, so responses are routed and rewritten too.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "session_fuzz_host.h"

namespace {

constexpr int kWaitMs = 10000;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

// Reads whatever comes until the server closes; the greeting, pongs and replies are not checked.
void ReadUntilClosed(int fd) {
  char buffer[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, kWaitMs) <= 0) Fail("the server did not close the connection");
    if (recv(fd, buffer, sizeof buffer, 0) <= 0) return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int port = StartServerOnce();
  if (port <= 0) Fail("the server did not start");
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    Fail("cannot connect");
  for (size_t sent = 0; sent < size;) {
    const ssize_t n = send(fd, data + sent, size - sent, MSG_NOSIGNAL);
    if (n <= 0) break;  // closed by the server part way: a frame it refused
    sent += static_cast<size_t>(n);
  }
  // Commands that come in while the connection is open are answered, so some responses find it.
  AnswerQueuedCommands();
  shutdown(fd, SHUT_WR);
  ReadUntilClosed(fd);
  close(fd);
  AnswerQueuedCommands();
  return 0;
}
