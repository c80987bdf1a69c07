// Cuts each outgoing VP8 frame into RTP packets (RFC 7741): at most maxPayloadSize bytes of payload
// each, a one-byte payload descriptor in front (S set on the frame's first packet, partition 0, no
// extensions), the marker on the frame's last packet. Every non-empty message is one frame.
#pragma once

#include <rtc/rtc.hpp>

#include <cstdint>
#include <memory>

namespace vistrel {

class Vp8RtpPacketizer : public rtc::RtpPacketizer {
 public:
  explicit Vp8RtpPacketizer(std::shared_ptr<rtc::RtpPacketizationConfig> rtpConfig);
  ~Vp8RtpPacketizer() override;

  void outgoing(rtc::message_vector& messages, const rtc::message_callback& send) override;

  uint16_t maxPayloadSize = 1200;  // payload descriptor included
};

}  // namespace vistrel
