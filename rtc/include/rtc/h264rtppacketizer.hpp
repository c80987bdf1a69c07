#pragma once

#include "nalunit.hpp"
#include "rtppacketizer.hpp"

namespace rtc {

// Packetizes H.264 access units (RFC 6184, packetization mode 1): each message is one frame; a NAL
// unit of at most maxFragmentSize bytes goes out as one packet, a larger one as FU-A fragments of
// at most maxFragmentSize bytes, FU indicator and header included. Every packet of a frame carries
// the config's timestamp; the marker is set on the frame's last packet. STAP-A is never produced.
class RTC_CPP_EXPORT H264RtpPacketizer final : public RtpPacketizer {
public:
	using Separator = NalUnit::Separator;
	inline static const uint32_t defaultClockRate = 90000;

	H264RtpPacketizer(Separator separator, shared_ptr<RtpPacketizationConfig> rtpConfig,
					  uint16_t maxFragmentSize = NalUnits::defaultMaximumFragmentSize);

	void outgoing(message_vector &messages, const message_callback &send) override;

private:
	struct UnitRange {
		size_t offset, size;
	};
	// Where the frame's NAL units are; nothing when a length-prefixed frame is malformed.
	optional<std::vector<UnitRange>> splitFrame(const binary &frame) const;
	void packetizeUnit(const byte *unit, size_t size, bool lastOfFrame, message_vector &out);

	const Separator mSeparator;
	const uint16_t mMaxFragmentSize;
};

} // namespace rtc
