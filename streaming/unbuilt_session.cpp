// Stands in for the WebRTC session until it is built: there is no peer to talk to.
#include "stream_controller.h"

namespace vistrel {

void StreamController::AddSignalingCallbacks(ServerCallbacks&) {}

// ICE servers posted before a start are dropped at every start.
void StreamController::PrepareSessionForStart() { iceServers.clear(); }
void StreamController::CloseSession() {}
bool StreamController::SendDataChannelMessage(const char*, int32_t) { return false; }

}  // namespace vistrel
