#pragma once

#include "mediahandler.hpp"
#include "rtppacketizationconfig.hpp"

#include <atomic>

namespace rtc {

// Counts the RTP packets and payload octets that pass it and, once asked through
// setNeedsToReport(), adds an RTCP sender report to the next outgoing pass: wall-clock NTP time,
// the config's current timestamp and the counts, with an SDES CNAME chunk as RFC 3550 wants in
// every compound packet. The report goes behind that pass's packets, so it counts them. Chain it
// behind the packetizer that shares its config.
class RTC_CPP_EXPORT RtcpSrReporter : public MediaHandler {
public:
	explicit RtcpSrReporter(shared_ptr<RtpPacketizationConfig> rtpConfig);

	uint32_t lastReportedTimestamp() const; // 0 before the first report
	void setNeedsToReport();

	void outgoing(message_vector &messages, const message_callback &send) override;

	const shared_ptr<RtpPacketizationConfig> rtpConfig;

private:
	uint32_t mPacketCount = 0;
	uint32_t mPayloadOctets = 0;
	std::atomic<bool> mNeedsToReport = false;
	std::atomic<uint32_t> mLastReportedTimestamp = 0;
};

} // namespace rtc
