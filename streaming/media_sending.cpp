// Encoded video and captured audio onto the session's tracks: RTP time stamps from the records'
// monotonic microseconds, sender reports kept going, counters, thinned lines, and no exception out.
#include <cstdio>
#include <exception>

#include "media_sending.h"
#include "webrtc_session.h"

namespace vistrel {

namespace {

struct VideoSendTarget {
  std::shared_ptr<rtc::Track> track;
  std::shared_ptr<rtc::RtpPacketizationConfig> config;
  std::shared_ptr<rtc::RtcpSrReporter> reporter;
};

// The pointers are written under sessionMutex; the send works on copies, without the lock.
VideoSendTarget CopyVideoTarget(WebRtcSession& session) {
  std::lock_guard lock(session.sessionMutex);
  return {session.videoTrack, session.videoRtpConfig, session.videoSrReporter};
}

// Sends a copy of the bytes as one message, stamped. Returns the time stamp without its offset.
uint32_t SendVideoMessage(const VideoSendTarget& target, const uint8_t* data, int32_t size,
                          int64_t timestampUs) {
  const uint32_t rtp = StampVideoFrame(*target.config, target.reporter.get(), timestampUs);
  const auto* bytes = reinterpret_cast<const std::byte*>(data);
  target.track->send(rtc::binary(bytes, bytes + (size > 0 ? size : 0)));
  return rtp;
}

bool Thinned(int64_t n, int64_t every) { return n <= 10 || n % every == 0; }

}  // namespace

uint32_t RtpTimestamp(rtc::RtpPacketizationConfig& config, int64_t timestampUs) {
  return config.secondsToTimestamp(double(timestampUs) / 1000000.0);
}

uint32_t StampVideoFrame(rtc::RtpPacketizationConfig& config, rtc::RtcpSrReporter* reporter,
                         int64_t timestampUs) {
  const uint32_t rtp = RtpTimestamp(config, timestampUs);
  config.timestamp = config.startTimestamp + rtp;
  if (reporter != nullptr &&
      config.timestampToSeconds(config.timestamp - reporter->lastReportedTimestamp()) > 1.0) {
    reporter->setNeedsToReport();
  }
  return rtp;
}

void WebRtcSession::SendH264NalUnit(const uint8_t* data, int32_t size, int64_t timestampUs,
                                    bool keyframe) {
  const int64_t n = ++videoSendAttempts;
  const VideoSendTarget target = CopyVideoTarget(*this);
  if (!connected) {
    if (Thinned(n, 100)) {
      std::fprintf(stderr, "[VSL-RTP] H264 Skip: not active (attempt #%lld)\n",
                   static_cast<long long>(n));
    }
    return;
  }
  if (!target.track || !target.config) {
    if (n <= 10) {
      std::fprintf(stderr, "[VSL-RTP] H264 Skip: no video track (attempt #%lld)\n",
                   static_cast<long long>(n));
    }
    return;
  }
  if (!target.track->isOpen()) {
    if (Thinned(n, 100)) {
      std::fprintf(stderr, "[VSL-RTP] H264 Skip: track not open (attempt #%lld, active=%d)\n",
                   static_cast<long long>(n), connected ? 1 : 0);
    }
    keyframeRequested = true;
    return;
  }
  try {
    const uint32_t rtp = SendVideoMessage(target, data, size, timestampUs);
    ++videoPacketsSent;
    if (n <= 5 || n % 200 == 0) {
      const int nalType = size >= 5 ? data[4] & 0x1F : 0;
      std::fprintf(stderr, "[VSL-RTP] Sent NAL #%lld: %d bytes, type=%d, key=%d, rtpTs=%u\n",
                   static_cast<long long>(n), size, nalType, keyframe ? 1 : 0, rtp);
    }
  } catch (const std::exception& e) {
    const int64_t errors = ++videoSendErrors;
    std::fprintf(stderr, "[VSL-RTP] SendH264NalUnit error #%lld: %s\n",
                 static_cast<long long>(errors), e.what());
  }
}

void WebRtcSession::SendVp8Frame(const uint8_t* data, int32_t size, int64_t timestampUs,
                                 bool keyframe) {
  const int64_t n = ++videoSendAttempts;
  const VideoSendTarget target = CopyVideoTarget(*this);
  const bool active = connected;
  const bool open = target.track && target.track->isOpen();
  if (!active || !open || !target.config || data == nullptr || size <= 0) {
    if (Thinned(n, 100)) {
      std::fprintf(stderr,
                   "[VSL-RTP] VP8 Skip: active=%d track=%p open=%d size=%d (attempt #%lld)\n",
                   active ? 1 : 0, static_cast<void*>(target.track.get()), open ? 1 : 0, size,
                   static_cast<long long>(n));
    }
    if (active && target.track && !open) keyframeRequested = true;
    return;
  }
  try {
    const uint32_t rtp = SendVideoMessage(target, data, size, timestampUs);
    const int64_t m = ++videoPacketsSent;
    if (m <= 5 || m % 200 == 0) {
      std::fprintf(stderr, "[VSL-RTP] VP8 frame #%lld: %d bytes, key=%d, rtpTs=%u\n",
                   static_cast<long long>(m), size, keyframe ? 1 : 0, rtp);
    }
  } catch (const std::exception& e) {
    ++videoSendErrors;
    std::fprintf(stderr, "[VSL-RTP] SendVp8Frame error: %s\n", e.what());
  }
}

void WebRtcSession::SendAudio(const float* samples, uint32_t frames, int32_t channels,
                              int32_t sampleRate, int64_t timestampUs) {
  std::shared_ptr<rtc::Track> track;
  std::shared_ptr<rtc::RtpPacketizationConfig> config;
  std::shared_ptr<rtc::RtcpSrReporter> reporter;
  {
    std::lock_guard lock(sessionMutex);
    track = audioTrack;
    config = audioRtpConfig;
    reporter = audioSrReporter;
  }
  if (!connected || !track || !config || !track->isOpen()) return;
  try {
    const uint32_t rtp = RtpTimestamp(*config, timestampUs);
    std::lock_guard lock(audioSend.mutex);
    if (audioSend.config.lock() != config) {
      audioSend.encoder.Reset();
      audioSend.config = config;
    }
    // The track carries Opus: each 20 ms frame goes out as one packet on the 48 kHz clock.
    audioSend.encoder.Encode(
        samples, frames, channels, sampleRate, rtp,
        [&](const uint8_t* data, int32_t size, uint32_t timestamp) {
          config->timestamp = timestamp;
          if (reporter) reporter->setNeedsToReport();
          track->send(reinterpret_cast<const std::byte*>(data), size_t(size));
          const int64_t k = ++audioPacketsSent;
          if (k == 1 || k % 500 == 0) {
            std::fprintf(stderr, "[VSL-RTP] Audio Opus sent #%lld: %u frames, %d ch, %d Hz\n",
                         static_cast<long long>(k), frames, channels, sampleRate);
          }
        });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "[VSL-RTP] Audio send error: %s\n", e.what());
  }
}

}  // namespace vistrel
