// What waits between the tool clients and the host: commands, their return addresses, responses.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "client_session.h"

namespace cordane {

struct QueuedCommand {
  uint64_t commandId;
  std::string json;    // the payload exactly as the client sent it
  uint64_t sessionId;  // who sent it: its commands go when it does
};

struct PendingRequest {
  std::weak_ptr<ClientSession> session;
  std::string requestId;  // the command's string "request_id", empty when it had none
};

struct QueuedResponse {
  uint64_t commandId;
  std::string text;
};

}  // namespace cordane
