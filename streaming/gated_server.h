// The HTTP library's server with a connection gate in front: the library accepts and parses, but a
// connection reaches its request handling only once the gate has read the whole request, and the
// handling then reads from memory, so no worker ever waits for a client.
#pragma once

#include <httplib.h>

#include <string>

#include "connection_gate.h"

namespace vistrel {

class GatedServer : public httplib::Server, protected IGatePolicy {
 public:
  explicit GatedServer(GateLimits limits);

 private:
  // The library hands every accepted socket here, on its accepting thread.
  bool process_and_close_socket(socket_t socket) override;
  void Serve(socket_t socket, const std::string& request) final;

  ConnectionGate gate;
};

}  // namespace vistrel
