#include "session_fuzz_host.h"

#include <cstdint>
#include <vector>

#include "command_server.h"

using cordane::CommandServer;

int StartServerOnce() {
  // A small limit, so that inputs can announce frames beyond it; a project path, so that the
  // project-root query is answered by the server itself.
  static const int port = CommandServer::Instance().Start(0, 1024, "", "/fuzz/Game/Assets", 0);
  return port;
}

void AnswerQueuedCommands() {
  CommandServer& server = CommandServer::Instance();
  std::vector<char> buffer(2048);
  uint64_t id = 0;
  int32_t length = 0;
  while (
      server.TryDequeueCommand(&id, buffer.data(), static_cast<int32_t>(buffer.size()), &length)) {
    server.TryBeginCommand(id);
    server.EnqueueResponse(id, buffer.data(), length);
  }
}
