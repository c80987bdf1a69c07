// The controller's side of the WebRTC session: the signalling routes, the session's part of a
// server start and stop, and the export that sends text to the page.
#include "stream_controller.h"

namespace vistrel {

void StreamController::AddSignalingCallbacks(ServerCallbacks& callbacks) {
  callbacks.handleOffer = [this](const std::string&) { return session.HandleOffer(); };
  callbacks.handleAnswer = [this](const std::string& body) { return session.HandleAnswer(body); };
  callbacks.addIceCandidate = [this](const std::string& body) {
    return session.AddIceCandidate(body);
  };
  callbacks.getLocalCandidates = [this] { return session.TakeLocalCandidatesJson(); };
}

// ICE servers posted before a start are dropped at every start.
void StreamController::PrepareSessionForStart() {
  {
    std::lock_guard lock(session.sessionMutex);
    iceServers.clear();
    session.iceServers.clear();
  }
  session.SetInputCallback([this](const std::string& message) { InjectInput(message); });
}

void StreamController::CloseSession() { session.Close(); }

bool StreamController::SendDataChannelMessage(const char* data, int32_t length) {
  if (data == nullptr || length < 1) return false;
  const bool sent = session.SendDataChannelMessage(std::string(data, static_cast<size_t>(length)));
  if (!sent) Log(1, "[VSL-Core] SendDataChannelMessage REJECTED (len=%d)", length);
  return sent;
}

}  // namespace vistrel
