#pragma once

#include "mediahandler.hpp"
#include "rtppacketizationconfig.hpp"

namespace rtc {

// Turns each outgoing payload message into RTP. The base class sends every message as one packet;
// codec packetizers override outgoing() and call packetize() for each piece.
class RTC_CPP_EXPORT RtpPacketizer : public MediaHandler {
public:
	explicit RtpPacketizer(shared_ptr<RtpPacketizationConfig> rtpConfig);
	~RtpPacketizer() override;

	void outgoing(message_vector &messages, const message_callback &send) override;

	const shared_ptr<RtpPacketizationConfig> rtpConfig;

protected:
	// One RTP packet with the config's payload type, SSRC, current timestamp and next sequence
	// number (which it then advances), the header extensions the config asks for, and the payload.
	virtual message_ptr packetize(shared_ptr<binary> payload, bool mark);
};

// One packet per message, marker clear: an audio frame needs no marker, and receivers do not look
// for one outside of talkspurts.
template <uint32_t DEFAULT_CLOCK_RATE> class AudioRtpPacketizer final : public RtpPacketizer {
public:
	inline static const uint32_t DefaultClockRate = DEFAULT_CLOCK_RATE;

	explicit AudioRtpPacketizer(shared_ptr<RtpPacketizationConfig> rtpConfig)
		: RtpPacketizer(std::move(rtpConfig)) {}
};

using OpusRtpPacketizer = AudioRtpPacketizer<48000>;
using AACRtpPacketizer = AudioRtpPacketizer<48000>;

} // namespace rtc
