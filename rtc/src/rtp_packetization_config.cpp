#include "rtppacketizationconfig.hpp"

#include <cmath>
#include <random>

namespace rtc {

RtpPacketizationConfig::RtpPacketizationConfig(SSRC ssrc, string cname, uint8_t payloadType,
											   uint32_t clockRate, uint8_t videoOrientationId)
	: ssrc(ssrc), cname(std::move(cname)), payloadType(payloadType), clockRate(clockRate),
	  videoOrientationId(videoOrientationId) {
	// Random starting points (RFC 3550 5.1) keep streams of successive sessions apart.
	std::random_device random;
	sequenceNumber = uint16_t(random());
	timestamp = startTimestamp = uint32_t(random());
}

double RtpPacketizationConfig::getSecondsFromTimestamp(uint32_t timestamp, uint32_t clockRate) {
	return double(timestamp) / double(clockRate);
}

uint32_t RtpPacketizationConfig::getTimestampFromSeconds(double seconds, uint32_t clockRate) {
	// Through a 64-bit integer: long media times exceed 32 bits of ticks, and converting such a
	// double to uint32_t directly is undefined.
	double ticks = std::round(seconds * double(clockRate));
	if (!std::isfinite(ticks) || std::fabs(ticks) >= 9.0e18) return 0;
	return uint32_t(uint64_t(int64_t(ticks)));
}

double RtpPacketizationConfig::timestampToSeconds(uint32_t timestamp) {
	return getSecondsFromTimestamp(timestamp, clockRate);
}

uint32_t RtpPacketizationConfig::secondsToTimestamp(double seconds) {
	return getTimestampFromSeconds(seconds, clockRate);
}

} // namespace rtc
