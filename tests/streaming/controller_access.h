// Test-only reach into the process-wide controller: the session behind the routes, so that a test
// can watch the input callback and choose the next offer's codec before capture control exists.
#pragma once

#include "stream_controller.h"

namespace vistrel {

struct FramePathCounters {
  int64_t captureFrames, encodeCalls, encodeFails, nalUnits, encodedBytes, rtpSent;
  int32_t actualBitrateKbps;
};

struct StreamControllerTestAccess {
  static WebRtcSession& Session() { return StreamController::Instance().session; }

  // The frame path's encoder and counters, before capture control exists.
  static void InstallEncoder(std::unique_ptr<IVideoEncoder> encoder) {
    StreamController& controller = StreamController::Instance();
    std::lock_guard lock(controller.encoderMutex);
    controller.encoder = std::move(encoder);
    controller.vp8Active = false;
    controller.encoderWidth = 0;
    controller.encoderHeight = 0;
  }
  // What a capture start does to the frame path: the rate, a fresh encoder size and counters.
  static void StartCounting(int32_t fps) {
    StreamController& controller = StreamController::Instance();
    controller.fps = fps;
    controller.encoderWidth = 0;
    controller.encoderHeight = 0;
    for (auto* counter : {&controller.captureFrames, &controller.encodeCalls,
                          &controller.encodeFails, &controller.nalUnits, &controller.encodedBytes,
                          &controller.rtpSent, &controller.rtpErrors})
      *counter = 0;
    controller.statsStarted = false;
  }
  static void OweKeyframes(int32_t count) { StreamController::Instance().forcedKeyframes = count; }
  static FramePathCounters Counters() {
    const StreamController& c = StreamController::Instance();
    return {c.captureFrames, c.encodeCalls, c.encodeFails,      c.nalUnits,
            c.encodedBytes,  c.rtpSent,     c.actualBitrateKbps};
  }
};

}  // namespace vistrel
