// Frames from the capture thread or the host, through the encoder, to the session; system audio to
// the session. Everything runs on the thread that delivers the frame.
#include <cstdio>

#include "frame_policy.h"
#include "media/monotonic_clock.h"
#include "stream_controller.h"

namespace vistrel {

// Called with encoderMutex held and an encoder present. Returns the bitrate when it re-initialised
// the encoder for a new size, else 0.
int32_t StreamController::MatchEncoderSize(int32_t frameWidth, int32_t frameHeight) {
  if (frameWidth == encoderWidth && frameHeight == encoderHeight) return 0;
  if (encoder->IsInitialized()) encoder->Shutdown();
  const int32_t rate = EffectiveFps(fps);
  const int32_t kbps = BitrateKbpsFor(frameWidth, frameHeight, rate, baseBitrateKbps);
  encoder->Initialize(frameWidth, frameHeight, rate, kbps);
  // Recorded even when the initialisation failed: it is tried again only for another size.
  encoderWidth = frameWidth;
  encoderHeight = frameHeight;
  actualBitrateKbps = kbps;
  return kbps;
}

// The video track opens before the connection reports Connected, and frames encoded in between are
// not sent: a key frame asked for then would be lost, and the page would wait for the next periodic
// one. So a request is taken only by a frame that can go out.
bool StreamController::ConsumeSendableKeyframeRequest() {
  return session.IsConnected() && session.ConsumeKeyframeRequest();
}

bool StreamController::EncodeFrame(const uint8_t* pixels, int32_t stride, int32_t frameWidth,
                                   int32_t frameHeight, int64_t timestampUs, bool forceKeyframe) {
  const bool ok =
      encoder->Encode(pixels, stride, frameWidth, frameHeight, timestampUs, forceKeyframe);
  if (!ok) {
    ++encodeFails;
    ++statsDrops;
  }
  return ok;
}

void StreamController::OnCapturedFrame(const ICaptureSource::FrameData& frame) {
  ++captureFrames;
  width = frame.width;
  height = frame.height;
  std::lock_guard encoderLock(encoderMutex);
  if (!encoder) return;
  if (const int32_t kbps = MatchEncoderSize(frame.width, frame.height)) {
    const int64_t pixels = int64_t(frame.width) * frame.height;
    std::fprintf(stderr, "[VSL] Encoder init: %dx%d @%dfps bitrate=%dkbps (pixels=%lld)\n",
                 frame.width, frame.height, EffectiveFps(fps), kbps,
                 static_cast<long long>(pixels));
  }
  if (!encoder->IsInitialized()) return;
  const int64_t n = ++encodeCalls;
  const bool forceKeyframe = ConsumeSendableKeyframeRequest() || IsPeriodicKeyframe(n, fps);
  EncodeFrame(frame.data, frame.stride, frame.width, frame.height, frame.timestampUs,
              forceKeyframe);
}

bool StreamController::PushFrame(const uint8_t* pixels, int32_t frameWidth, int32_t frameHeight,
                                 int32_t stride) {
  if (!IsPushableFrame(pixels, frameWidth, frameHeight, stride)) return false;
  ++captureFrames;
  width = frameWidth;
  height = frameHeight;
  std::lock_guard encoderLock(encoderMutex);
  if (!encoder) SelectCodec();
  if (!encoder) return false;
  // Pushed frames need no capture start, which is what tells the session the codec of the next
  // offer: without this an offer would announce H.264 while VP8 frames are sent.
  session.videoCodec = vp8Active ? 1 : 0;
  if (const int32_t kbps = MatchEncoderSize(frameWidth, frameHeight)) {
    forcedKeyframes = 2;
    const int64_t pixels = int64_t(frameWidth) * frameHeight;
    Log(0, "[VSL-Encoder] Init: %dx%d @%dfps bitrate=%dkbps (base=%dkbps, pixels=%lld)", frameWidth,
        frameHeight, EffectiveFps(fps), kbps, baseBitrateKbps.load(),
        static_cast<long long>(pixels));
  }
  if (!encoder->IsInitialized()) return false;
  const int64_t n = ++encodeCalls;
  const bool requested = ConsumeSendableKeyframeRequest();
  const bool periodic = IsPeriodicKeyframe(n, fps);
  bool forced = false;
  for (int32_t owed = forcedKeyframes; owed > 0 && !forced;) {
    forced = forcedKeyframes.compare_exchange_weak(owed, owed - 1);
  }
  const int64_t timestampUs = MonotonicMicros();
  return EncodeFrame(pixels, stride, frameWidth, frameHeight, timestampUs,
                     requested || periodic || forced);
}

void StreamController::OnEncodedFrame(const EncodedFrame& frame) {
  ++nalUnits;
  encodedBytes += frame.size;
  const int64_t now = MonotonicNanos();
  if (!statsStarted) {
    statsStartNs = now;
    statsBytes = 0;
    statsFrames = 0;
    statsKeyframes = 0;
    statsDrops = 0;
    statsStarted = true;
  }
  statsBytes += frame.size;
  ++statsFrames;
  if (frame.keyframe) ++statsKeyframes;
  if (now - statsStartNs >= 1000000000) {
    const double seconds = double((now - statsStartNs) / 1000000) / 1000.0;
    const double dropPercent =
        statsFrames >= 1 ? statsDrops * 100.0 / double(statsDrops + statsFrames) : 0.0;
    Log(0, "[VSL-Stats] fps=%.1f bitrate=%.0fkbps keyframes=%d drops=%d(%.1f%%) size=%dx%d",
        statsFrames / seconds, double(statsBytes) * 8.0 / (seconds * 1000.0), statsKeyframes,
        statsDrops, dropPercent, encoderWidth.load(), encoderHeight.load());
    statsStartNs = now;
    statsBytes = 0;
    statsFrames = 0;
    statsKeyframes = 0;
    statsDrops = 0;
  }
  if (!session.IsConnected()) return;
  // A pending request means the page has no picture to predict from (its track has just opened):
  // a frame encoded before the connection came up, and not asked to be a key frame, is of no use.
  if (!frame.keyframe && session.keyframeRequested) return;
  if (vp8Active) {
    session.SendVp8Frame(frame.data, frame.size, frame.timestampUs, frame.keyframe);
  } else {
    session.SendH264NalUnit(frame.data, frame.size, frame.timestampUs, frame.keyframe);
  }
  ++rtpSent;
}

void StreamController::OnCapturedAudio(const ICaptureSource::AudioData& audio) {
  if (!session.IsConnected() || !session.audioEnabled) return;
  session.SendAudio(audio.samples, audio.frames, audio.channels, audio.sampleRate,
                    audio.timestampUs);
}

}  // namespace vistrel
