#include "rtcpsrreporter.hpp"

#include "rtcp.hpp"

#include <chrono>

namespace rtc {

namespace {

// NTP time: seconds since 1900 in the high word, the fraction in the low word.
uint64_t NtpNow() {
	using namespace std::chrono;
	constexpr uint64_t UnixToNtpSeconds = 2208988800ULL;
	auto sinceEpoch = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
	uint64_t seconds = uint64_t(sinceEpoch / 1000000000) + UnixToNtpSeconds;
	uint64_t fraction = (uint64_t(sinceEpoch % 1000000000) << 32) / 1000000000;
	return seconds << 32 | fraction;
}

} // namespace

RtcpSrReporter::RtcpSrReporter(shared_ptr<RtpPacketizationConfig> rtpConfig)
	: rtpConfig(std::move(rtpConfig)) {}

uint32_t RtcpSrReporter::lastReportedTimestamp() const { return mLastReportedTimestamp; }

void RtcpSrReporter::setNeedsToReport() { mNeedsToReport = true; }

void RtcpSrReporter::outgoing(message_vector &messages, const message_callback &) {
	for (const auto &message : messages) {
		if (!message || message->type != Message::Binary || IsRtcp(*message) ||
			message->size() < sizeof(RtpHeader))
			continue;
		auto &header = *reinterpret_cast<const RtpHeader *>(message->data());
		size_t headerSize = header.getSize();
		if (header.extension() && message->size() >= headerSize + sizeof(RtpExtensionHeader))
			headerSize = header.getSizeWithExtension();
		size_t padding = header.padding() ? size_t(message->back()) : 0;
		++mPacketCount;
		if (message->size() >= headerSize + padding)
			mPayloadOctets += uint32_t(message->size() - headerSize - padding);
	}

	if (!mNeedsToReport.exchange(false)) return;
	uint32_t timestamp = rtpConfig->timestamp;
	binary report;
	impl::AppendSenderReport(report,
							 {rtpConfig->ssrc, NtpNow(), timestamp, mPacketCount, mPayloadOctets});
	impl::AppendSdesCName(report, rtpConfig->ssrc, rtpConfig->cname);
	messages.push_back(make_message(std::move(report), Message::Binary, rtpConfig->ssrc));
	mLastReportedTimestamp = timestamp;
}

} // namespace rtc
