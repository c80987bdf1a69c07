#pragma once

#include "common.hpp"
#include "rtp.hpp"

namespace rtc {

// The RTP state of one outgoing stream, shared by its packetizer and sender-report handler (share it
// through shared_ptr: it cannot be copied). The application advances `timestamp` before each
// frame, typically to startTimestamp + secondsToTimestamp(elapsed).
class RTC_CPP_EXPORT RtpPacketizationConfig {
public:
	const SSRC ssrc;
	const string cname;
	const uint8_t payloadType;
	const uint32_t clockRate;
	const uint8_t videoOrientationId;

	uint16_t sequenceNumber; // of the next packet; random at construction
	uint32_t timestamp;      // of the frame being sent; random at construction
	uint32_t startTimestamp; // the random initial timestamp

	uint8_t videoOrientation = 0; // CVO byte: 0000 C F R1 R0

	// One-byte header extensions (RFC 8285); an id of 0 leaves the extension out. Only ids 1 to 14
	// can be written in that form, and MID and RID values of 1 to 16 bytes.
	uint8_t midId = 0;
	optional<string> mid;
	uint8_t ridId = 0;
	optional<string> rid;
	uint8_t playoutDelayId = 0;
	uint16_t playoutDelayMin = 0; // units of 10 ms, 12 bits
	uint16_t playoutDelayMax = 0;

	RtpPacketizationConfig(SSRC ssrc, string cname, uint8_t payloadType, uint32_t clockRate,
						   uint8_t videoOrientationId = 0);
	RtpPacketizationConfig(const RtpPacketizationConfig &) = delete;
	RtpPacketizationConfig &operator=(const RtpPacketizationConfig &) = delete;

	static double getSecondsFromTimestamp(uint32_t timestamp, uint32_t clockRate);
	// Rounded to the nearest tick and wrapped modulo 2^32, as RTP time stamps wrap.
	static uint32_t getTimestampFromSeconds(double seconds, uint32_t clockRate);

	double timestampToSeconds(uint32_t timestamp);
	uint32_t secondsToTimestamp(double seconds);
};

} // namespace rtc
