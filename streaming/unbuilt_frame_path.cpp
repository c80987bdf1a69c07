// Stands in for the frame path until it is built: every pushed frame is refused.
#include "stream_controller.h"

namespace vistrel {

bool StreamController::PushFrame(const uint8_t*, int32_t, int32_t, int32_t) { return false; }
void StreamController::OnCapturedFrame(const ICaptureSource::FrameData&) {}
void StreamController::OnEncodedFrame(const EncodedFrame&) {}
void StreamController::OnCapturedAudio(const ICaptureSource::AudioData&) {}

}  // namespace vistrel
