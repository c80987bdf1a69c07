// Raw bytes as one client's connection to a running control server: the gate, the library's
// parser, the Host rule and the route table. Every member is set, so each route's handling runs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "control_http_server.h"
#include "loopback_tools.h"

namespace {

int32_t ServerPort() {
  static vistrel::ControlHttpServer* server = [] {
    vistrel::ServerCallbacks callbacks;
    auto query = [] { return std::string(R"({"ok":true})"); };
    auto request = [](const std::string& body) { return body; };
    callbacks.getWindows = callbacks.stopStream = callbacks.getStreamStatus = query;
    callbacks.getLocalCandidates = callbacks.getEncoderDebug = query;
    callbacks.getIceServers = callbacks.getCodec = query;
    callbacks.startStream = callbacks.handleOffer = callbacks.handleAnswer = request;
    callbacks.addIceCandidate = callbacks.setAudio = callbacks.setIceServers = request;
    callbacks.setCodec = callbacks.startOffscreenStream = request;
    callbacks.startCompositeStream = callbacks.updateCompositeStream = request;
    callbacks.resizeStream = request;
    callbacks.handleInput = [](const std::string&) {};
    auto* started = new vistrel::ControlHttpServer;
    if (started->Start(0, callbacks) <= 0) std::abort();
    return started;
  }();
  return server->Port();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = loopback::Connect(ServerPort());
  if (fd < 0) std::abort();
  send(fd, data, size, MSG_NOSIGNAL);
  shutdown(fd, SHUT_WR);  // the request ends here, complete or not
  const std::string reply = loopback::ReceiveAll(fd);
  close(fd);
  // Whatever was sent, the server answers with HTTP or closes without a word.
  if (!reply.empty() && reply.rfind("HTTP/1.1 ", 0) != 0) std::abort();
  return 0;
}
