#pragma once

#include "mediahandler.hpp"
#include "rtp.hpp"

#include <deque>
#include <map>

namespace rtc {

// Keeps copies of the last maxSize outgoing RTP packets and re-sends, unchanged, those that an
// incoming generic NACK asks for, when they belong to the stream the NACK names. Numbers it no
// longer has are skipped; one incoming packet makes each stored packet go out at most once. Every
// message passes through unchanged.
class RTC_CPP_EXPORT RtcpNackResponder : public MediaHandler {
public:
	static const size_t DefaultMaxSize = 512;

	explicit RtcpNackResponder(size_t maxSize = DefaultMaxSize);

	void incoming(message_vector &messages, const message_callback &send) override;
	void outgoing(message_vector &messages, const message_callback &send) override;

private:
	// The packets of the NACKed numbers that are still stored, in the order asked.
	message_vector find(SSRC ssrc, const std::vector<uint16_t> &seqNos);

	const size_t mMaxSize;
	std::mutex mMutex;
	std::map<uint16_t, message_ptr> mBySeqNo;
	std::deque<message_ptr> mOrder; // oldest first
};

} // namespace rtc
