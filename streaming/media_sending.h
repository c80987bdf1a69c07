// The RTP clock of the send functions (WebRtcSession::SendH264NalUnit, SendVp8Frame, SendAudio).
#pragma once

#include <rtc/rtc.hpp>

#include <cstdint>

namespace vistrel {

// A record's monotonic microseconds in the configuration's clock (90 kHz video, 48 kHz audio),
// wrapping at 32 bits.
uint32_t RtpTimestamp(rtc::RtpPacketizationConfig& config, int64_t timestampUs);

// Puts a video frame's time stamp on the configuration, its random start added, and asks for a
// sender report when the last one lies more than a second of media time back. Returns the time
// stamp without the start.
uint32_t StampVideoFrame(rtc::RtpPacketizationConfig& config, rtc::RtcpSrReporter* reporter,
                         int64_t timestampUs);

}  // namespace vistrel
