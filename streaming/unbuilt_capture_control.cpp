// Stands in for capture control and the host's handshakes until they are built: no capture starts,
// so nothing is ever posted to a mailbox and no control callback of theirs is offered.
#include "stream_controller.h"

namespace vistrel {

void StreamController::AddCaptureControlCallbacks(ServerCallbacks&) {}

bool StreamController::StartCapture(uint32_t, int32_t, int32_t, int32_t) { return false; }
bool StreamController::StartOffscreenCapture(int32_t, int32_t, int32_t) { return false; }
void StreamController::StopCapture() {}
void StreamController::InjectInput(const std::string&) {}
void StreamController::CompleteUndock(int32_t, uint32_t) {}
void StreamController::CompleteRedock(int32_t) {}
int32_t StreamController::GetPendingUndockRequest() { return 0; }
int32_t StreamController::GetPendingRedockRequest() { return 0; }
int32_t StreamController::GetPendingOffscreenRequest(char*, int32_t, int32_t*, int32_t*, int32_t*,
                                                     float*) {
  return 0;
}
int32_t StreamController::GetPendingCompositeRequest(char*, int32_t, int32_t*, int32_t*, int32_t*,
                                                     float*) {
  return 0;
}
int32_t StreamController::GetPendingResize(int32_t*, int32_t*, float*) { return 0; }
int32_t StreamController::GetActiveOffscreenWindowType(char*, int32_t) { return 0; }
int32_t StreamController::GetPendingInput(char*, int32_t) { return 0; }
float StreamController::GetSecondsSinceLastHeartbeat() { return -1.0f; }
bool StreamController::IsOffscreenActive() const { return offscreenActive; }

}  // namespace vistrel
