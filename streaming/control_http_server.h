// The local HTTP control API: 20 routes on 127.0.0.1, each calling one control callback, CORS
// headers on every reply, 503 while stopping.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "server_callbacks.h"

namespace vistrel {

class ControlHttpServer {
 public:
  ControlHttpServer() = default;
  ~ControlHttpServer();
  ControlHttpServer(const ControlHttpServer&) = delete;
  ControlHttpServer& operator=(const ControlHttpServer&) = delete;

  // Binds 127.0.0.1 on port (0: any free port) and serves a copy of callbacks. Returns the bound port,
  // or 0 when nothing serves. While running, returns the running port and changes nothing.
  int32_t Start(int32_t port, const ServerCallbacks& callbacks);
  // Waits at most 100 ms for the listener; a listener kept by a slow handler is left to finish alone.
  void Stop();
  bool IsRunning() const { return running; }
  int32_t Port() const { return boundPort; }
  // True while a listener that a stop left behind still runs: what it can reach must stay.
  static bool LeftListenersRunning();

 private:
  // One start's server object, callbacks and signals. A listener that Stop leaves behind keeps its
  // own generation, so neither its callbacks nor its late signals reach a newer start.
  struct Generation;

  static void ListenThread(std::shared_ptr<Generation> generation, int32_t port);
  // Joins a listener that has ended and drops its generation.
  void ReleaseListener();
  // Leaves the listener to finish alone: it keeps its generation and no longer reaches this object.
  void AbandonListener();

  std::thread listenerThread;
  std::atomic<bool> running{false};
  std::atomic<int32_t> boundPort{0};
  std::shared_ptr<Generation> current;
  std::mutex lifecycleMutex;
  static std::atomic<int> leftRunning;
};

}  // namespace vistrel
