// VP8 over RTP (RFC 7741) the way the streaming server cuts it: each frame into payloads of at most
// 1200 bytes, each behind a one-byte payload descriptor (S set on the first, partition 0, no
// extensions), the marker on the frame's last packet.
#pragma once

#include <rtc/rtppacketizer.hpp>

#include <algorithm>

class Vp8TestPacketizer : public rtc::RtpPacketizer {
 public:
  static constexpr size_t MaxPayloadSize = 1200;

  explicit Vp8TestPacketizer(std::shared_ptr<rtc::RtpPacketizationConfig> config)
      : rtc::RtpPacketizer(std::move(config)) {}

  void outgoing(rtc::message_vector& messages, const rtc::message_callback&) override {
    rtc::message_vector packets;
    for (const auto& frame : messages) {
      if (!frame || frame->empty()) continue;
      const size_t chunk = MaxPayloadSize - 1;
      for (size_t offset = 0; offset < frame->size(); offset += chunk) {
        size_t length = std::min(chunk, frame->size() - offset);
        auto payload = std::make_shared<rtc::binary>(1 + length);
        (*payload)[0] = std::byte(offset == 0 ? 0x10 : 0x00);
        std::copy_n(frame->begin() + long(offset), length, payload->begin() + 1);
        packets.push_back(packetize(payload, offset + length >= frame->size()));
      }
    }
    messages.swap(packets);
  }
};
