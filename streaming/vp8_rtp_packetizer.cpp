#include "vp8_rtp_packetizer.h"

#include <algorithm>
#include <utility>

namespace vistrel {

Vp8RtpPacketizer::Vp8RtpPacketizer(std::shared_ptr<rtc::RtpPacketizationConfig> rtpConfig)
    : rtc::RtpPacketizer(std::move(rtpConfig)) {}

Vp8RtpPacketizer::~Vp8RtpPacketizer() = default;

void Vp8RtpPacketizer::outgoing(rtc::message_vector& messages, const rtc::message_callback&) {
  constexpr std::byte kFirstDescriptor{0x10};  // S bit: start of partition 0
  const size_t chunk = maxPayloadSize > 1 ? maxPayloadSize - 1u : 1u;
  rtc::message_vector packets;
  for (const rtc::message_ptr& frame : messages) {
    if (!frame || frame->empty()) continue;
    const size_t size = frame->size();
    for (size_t offset = 0; offset < size;) {
      const size_t length = std::min(size - offset, chunk);
      auto payload = std::make_shared<rtc::binary>(1 + length);
      (*payload)[0] = offset == 0 ? kFirstDescriptor : std::byte{0};
      std::copy_n(frame->begin() + static_cast<std::ptrdiff_t>(offset), length,
                  payload->begin() + 1);
      offset += length;
      packets.push_back(packetize(std::move(payload), offset >= size));
    }
  }
  messages = std::move(packets);
}

}  // namespace vistrel
