// One accepted tool connection, shared by its reader thread, its writer thread, the clients table
// and snapshots; pending commands hold it weakly.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "winapi/winsock.h"

namespace cordane {

// The lowest protocol version that gets notifications, and with them a writer thread.
inline constexpr int32_t kNotifiedVersion = 2;

struct ClientSession {
  // Set once by the accept loop before the session is shared; read without a lock after.
  uint64_t id = 0;
  SOCKET socket = INVALID_SOCKET;
  std::string endpoint;

  std::string platform = "unknown";  // guarded by the server's clientsMutex
  std::atomic<int32_t> clientVersion{1};
  std::atomic<bool> alive{true};  // turns false exactly once, by whoever closes the connection
  std::atomic<bool> writerStarted{false};

  std::mutex sendMutex;  // held for every whole frame sent on the socket, by any thread

  std::mutex outboundMutex;
  std::condition_variable outboundCv;
  std::deque<std::string> outbound;  // notifications waiting for the writer thread
  size_t outboundBytes = 0;          // those, and the ones the writer has taken and not yet sent
};

}  // namespace cordane
