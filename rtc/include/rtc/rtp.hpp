#pragma once

#include "common.hpp"

#include <cstring>
#include <type_traits>

namespace rtc {

typedef uint32_t SSRC;

// RTP and RTCP share the port (RFC 5761): RTCP packet types 192..223 sit where RTP would carry
// marker + payload type 64..95, which no dynamic mapping uses.
RTC_CPP_EXPORT bool IsRtcp(const binary &data);

namespace rtp_detail {
inline uint16_t load16(const void *p) {
	uint8_t b[2];
	std::memcpy(b, p, 2);
	return uint16_t(b[0] << 8 | b[1]);
}
inline uint32_t load32(const void *p) {
	uint8_t b[4];
	std::memcpy(b, p, 4);
	return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}
inline void store16(void *p, uint16_t v) {
	uint8_t b[2] = {uint8_t(v >> 8), uint8_t(v)};
	std::memcpy(p, b, 2);
}
inline void store32(void *p, uint32_t v) {
	uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
	std::memcpy(p, b, 4);
}

// The fixed-size items that follow a packet's fixed part: where the i-th starts, and how many fit
// in the length the packet announces.
template <typename Item, typename Packet>
Item *itemAt(Packet *packet, size_t fixedSize, unsigned int i) {
	using Byte = std::conditional_t<std::is_const_v<Packet>, const char, char>;
	return reinterpret_cast<Item *>(reinterpret_cast<Byte *>(packet) + fixedSize +
									i * sizeof(Item));
}
inline unsigned int itemCount(size_t packetBytes, size_t fixedSize, size_t itemSize) {
	return packetBytes > fixedSize ? unsigned((packetBytes - fixedSize) / itemSize) : 0;
}
} // namespace rtp_detail

// The structs overlay packets as they are on the wire: fields hold network byte order, the
// accessors convert. Variable-length tails are reached through accessors that take an index; the
// caller checks the packet's length first.
#pragma pack(push, 1)

struct RTC_CPP_EXPORT RtpExtensionHeader {
	uint16_t _profile;
	uint16_t _length; // in 32-bit words, this header excluded

	uint16_t profile() const { return rtp_detail::load16(&_profile); }
	uint16_t length() const { return rtp_detail::load16(&_length); }
	void setProfile(uint16_t profile) { rtp_detail::store16(&_profile, profile); }
	void setLength(uint16_t words) { rtp_detail::store16(&_length, words); }
};

struct RTC_CPP_EXPORT RtpHeader {
	uint8_t _first;
	uint8_t _payloadType;
	uint16_t _seqNumber;
	uint32_t _timestamp;
	SSRC _ssrc;

	uint8_t version() const { return _first >> 6; }
	bool padding() const { return (_first >> 5) & 1; }
	bool extension() const { return (_first >> 4) & 1; }
	uint8_t csrcCount() const { return _first & 0x0F; }
	bool marker() const { return _payloadType & 0x80; }
	uint8_t payloadType() const { return _payloadType & 0x7F; }
	uint16_t seqNumber() const { return rtp_detail::load16(&_seqNumber); }
	uint32_t timestamp() const { return rtp_detail::load32(&_timestamp); }
	SSRC ssrc() const { return rtp_detail::load32(&_ssrc); }

	// Fixed header plus CSRC list: where the extension header starts, when there is one.
	size_t getSize() const { return sizeof(RtpHeader) + 4 * size_t(csrcCount()); }
	const RtpExtensionHeader *getExtensionHeader() const {
		return reinterpret_cast<const RtpExtensionHeader *>(reinterpret_cast<const char *>(this) +
															getSize());
	}
	// Fixed header, CSRC list and extension, if any: where the payload starts.
	size_t getSizeWithExtension() const {
		return extension() ? getSize() + sizeof(RtpExtensionHeader) +
								 4 * size_t(getExtensionHeader()->length())
						   : getSize();
	}

	void setVersion(uint8_t version) { _first = uint8_t((_first & 0x3F) | (version & 0x03) << 6); }
	void setPadding(bool padding) { _first = uint8_t((_first & ~0x20) | (padding ? 0x20 : 0)); }
	void setExtension(bool extension) {
		_first = uint8_t((_first & ~0x10) | (extension ? 0x10 : 0));
	}
	void setMarker(bool marker) {
		_payloadType = uint8_t((_payloadType & 0x7F) | (marker ? 0x80 : 0));
	}
	void setPayloadType(uint8_t type) {
		_payloadType = uint8_t((_payloadType & 0x80) | (type & 0x7F));
	}
	void setSeqNumber(uint16_t seq) { rtp_detail::store16(&_seqNumber, seq); }
	void setTimestamp(uint32_t timestamp) { rtp_detail::store32(&_timestamp, timestamp); }
	void setSsrc(SSRC ssrc) { rtp_detail::store32(&_ssrc, ssrc); }
};

struct RTC_CPP_EXPORT RtcpHeader {
	uint8_t _first;
	uint8_t _payloadType;
	uint16_t _length; // in 32-bit words minus one

	uint8_t version() const { return _first >> 6; }
	bool padding() const { return (_first >> 5) & 1; }
	// Report count (SR, RR), source count (SDES) or feedback message type (RTPFB, PSFB).
	uint8_t reportCount() const { return _first & 0x1F; }
	uint8_t payloadType() const { return _payloadType; }
	uint16_t length() const { return rtp_detail::load16(&_length); }
	size_t lengthInBytes() const { return 4 * (size_t(length()) + 1); }

	// Version 2, no padding; size is the whole packet in bytes, a multiple of 4.
	void prepareHeader(uint8_t payloadType, uint8_t reportCount, size_t size) {
		_first = uint8_t(0x80 | (reportCount & 0x1F));
		_payloadType = payloadType;
		rtp_detail::store16(&_length, uint16_t(size / 4 - 1));
	}
};

struct RTC_CPP_EXPORT RtcpReportBlock {
	SSRC _ssrc;
	uint32_t _fractionLostAndPacketsLost;
	uint32_t _highestSeqNo; // cycles in the high 16 bits
	uint32_t _jitter;
	uint32_t _lastReport;
	uint32_t _delaySinceLastReport;

	SSRC getSSRC() const { return rtp_detail::load32(&_ssrc); }
	uint8_t getFractionLost() const {
		return uint8_t(rtp_detail::load32(&_fractionLostAndPacketsLost) >> 24);
	}
	// 24-bit signed: duplicates can make the count negative.
	int32_t getPacketsLost() const {
		uint32_t lost = rtp_detail::load32(&_fractionLostAndPacketsLost) & 0xFFFFFF;
		return lost & 0x800000 ? int32_t(lost) - 0x1000000 : int32_t(lost);
	}
	uint32_t getHighestSeqNo() const { return rtp_detail::load32(&_highestSeqNo); }
	uint32_t getJitter() const { return rtp_detail::load32(&_jitter); }
	uint32_t getLastSRTimestamp() const { return rtp_detail::load32(&_lastReport); }
	uint32_t getDelaySinceLastSR() const { return rtp_detail::load32(&_delaySinceLastReport); }

	void setSSRC(SSRC ssrc) { rtp_detail::store32(&_ssrc, ssrc); }
	void setPacketsLost(uint8_t fractionLost, int32_t packetsLost) {
		rtp_detail::store32(&_fractionLostAndPacketsLost,
							uint32_t(fractionLost) << 24 | (uint32_t(packetsLost) & 0xFFFFFF));
	}
	void setHighestSeqNo(uint32_t extendedSeqNo) {
		rtp_detail::store32(&_highestSeqNo, extendedSeqNo);
	}
	void setJitter(uint32_t jitter) { rtp_detail::store32(&_jitter, jitter); }
	void setLastSRTimestamp(uint32_t middle32) { rtp_detail::store32(&_lastReport, middle32); }
	void setDelaySinceLastSR(uint32_t delay) { rtp_detail::store32(&_delaySinceLastReport, delay); }
};

// Sender report (PT 200), report blocks follow.
struct RTC_CPP_EXPORT RtcpSr {
	RtcpHeader header;
	SSRC _senderSSRC;
	uint32_t _ntpTimestampHigh;
	uint32_t _ntpTimestampLow;
	uint32_t _rtpTimestamp;
	uint32_t _packetCount;
	uint32_t _octetCount;

	static constexpr uint8_t PayloadType = 200;
	static size_t Size(unsigned int reportCount) {
		return sizeof(RtcpSr) + reportCount * sizeof(RtcpReportBlock);
	}

	SSRC senderSSRC() const { return rtp_detail::load32(&_senderSSRC); }
	uint64_t ntpTimestamp() const {
		return uint64_t(rtp_detail::load32(&_ntpTimestampHigh)) << 32 |
			   rtp_detail::load32(&_ntpTimestampLow);
	}
	uint32_t rtpTimestamp() const { return rtp_detail::load32(&_rtpTimestamp); }
	uint32_t packetCount() const { return rtp_detail::load32(&_packetCount); }
	uint32_t octetCount() const { return rtp_detail::load32(&_octetCount); }
	const RtcpReportBlock *getReportBlock(unsigned int i) const {
		return rtp_detail::itemAt<const RtcpReportBlock>(this, sizeof(RtcpSr), i);
	}
	RtcpReportBlock *getReportBlock(unsigned int i) {
		return rtp_detail::itemAt<RtcpReportBlock>(this, sizeof(RtcpSr), i);
	}

	void setSenderSSRC(SSRC ssrc) { rtp_detail::store32(&_senderSSRC, ssrc); }
	void setNtpTimestamp(uint64_t ntp) {
		rtp_detail::store32(&_ntpTimestampHigh, uint32_t(ntp >> 32));
		rtp_detail::store32(&_ntpTimestampLow, uint32_t(ntp));
	}
	void setRtpTimestamp(uint32_t ts) { rtp_detail::store32(&_rtpTimestamp, ts); }
	void setPacketCount(uint32_t count) { rtp_detail::store32(&_packetCount, count); }
	void setOctetCount(uint32_t count) { rtp_detail::store32(&_octetCount, count); }
};

// Receiver report (PT 201), report blocks follow.
struct RTC_CPP_EXPORT RtcpRr {
	RtcpHeader header;
	SSRC _senderSSRC;

	static constexpr uint8_t PayloadType = 201;
	static size_t Size(unsigned int reportCount) {
		return sizeof(RtcpRr) + reportCount * sizeof(RtcpReportBlock);
	}

	SSRC senderSSRC() const { return rtp_detail::load32(&_senderSSRC); }
	const RtcpReportBlock *getReportBlock(unsigned int i) const {
		return rtp_detail::itemAt<const RtcpReportBlock>(this, sizeof(RtcpRr), i);
	}
	RtcpReportBlock *getReportBlock(unsigned int i) {
		return rtp_detail::itemAt<RtcpReportBlock>(this, sizeof(RtcpRr), i);
	}
	void setSenderSSRC(SSRC ssrc) { rtp_detail::store32(&_senderSSRC, ssrc); }
};

// One SDES item: type, length, then length bytes of text (not terminated).
struct RTC_CPP_EXPORT RtcpSdesItem {
	uint8_t type;
	uint8_t _length;

	static constexpr uint8_t CName = 1;

	uint8_t length() const { return _length; }
	string text() const { return string(reinterpret_cast<const char *>(this) + 2, _length); }
};

// Source description (PT 202): chunks of an SSRC and items ended by a zero byte, each chunk padded
// to 32 bits.
struct RTC_CPP_EXPORT RtcpSdes {
	RtcpHeader header;

	static constexpr uint8_t PayloadType = 202;
};

// Transport (PT 205) and payload-specific (PT 206) feedback share this header; the feedback
// message type is the header's count field.
struct RTC_CPP_EXPORT RtcpFbHeader {
	RtcpHeader header;
	SSRC _packetSender;
	SSRC _mediaSource;

	static constexpr uint8_t TransportPayloadType = 205;
	static constexpr uint8_t PayloadSpecificPayloadType = 206;

	SSRC packetSenderSSRC() const { return rtp_detail::load32(&_packetSender); }
	SSRC mediaSourceSSRC() const { return rtp_detail::load32(&_mediaSource); }
	void setPacketSenderSSRC(SSRC ssrc) { rtp_detail::store32(&_packetSender, ssrc); }
	void setMediaSourceSSRC(SSRC ssrc) { rtp_detail::store32(&_mediaSource, ssrc); }
};

// Generic NACK item: a lost packet and a bitmask of the 16 that follow it.
struct RTC_CPP_EXPORT RtcpNackPart {
	uint16_t _pid;
	uint16_t _blp;

	uint16_t pid() const { return rtp_detail::load16(&_pid); }
	uint16_t blp() const { return rtp_detail::load16(&_blp); }
	void setPid(uint16_t pid) { rtp_detail::store16(&_pid, pid); }
	void setBlp(uint16_t blp) { rtp_detail::store16(&_blp, blp); }

	std::vector<uint16_t> getSequenceNumbers() const {
		std::vector<uint16_t> numbers{pid()};
		for (int bit = 0; bit < 16; ++bit)
			if (blp() >> bit & 1) numbers.push_back(uint16_t(pid() + bit + 1));
		return numbers;
	}
};

// Feedback whose fixed-size items follow the header.
template <typename Item, uint8_t FeedbackFormat> struct RtcpFbWithItems {
	RtcpFbHeader header;

	static constexpr uint8_t Format = FeedbackFormat;
	static size_t Size(unsigned int parts) { return sizeof(RtcpFbHeader) + parts * sizeof(Item); }

	// How many items the packet's length announces.
	unsigned int getPartCount() const {
		return rtp_detail::itemCount(header.header.lengthInBytes(), sizeof(RtcpFbHeader),
									 sizeof(Item));
	}
	const Item *getPart(unsigned int i) const {
		return rtp_detail::itemAt<const Item>(this, sizeof(RtcpFbHeader), i);
	}
	Item *getPart(unsigned int i) {
		return rtp_detail::itemAt<Item>(this, sizeof(RtcpFbHeader), i);
	}
};

// Generic NACK (PT 205, FMT 1).
struct RTC_CPP_EXPORT RtcpNack : RtcpFbWithItems<RtcpNackPart, 1> {
	unsigned int getSeqNoCount() const { return getPartCount(); }
};

// Picture loss indication (PT 206, FMT 1): the feedback header alone.
struct RTC_CPP_EXPORT RtcpPli {
	RtcpFbHeader header;

	static constexpr uint8_t Format = 1;
};

struct RTC_CPP_EXPORT RtcpFirPart {
	SSRC _ssrc;
	uint8_t _seqNo;
	uint8_t _reserved[3];

	SSRC ssrc() const { return rtp_detail::load32(&_ssrc); }
	uint8_t seqNo() const { return _seqNo; }
	void set(SSRC ssrc, uint8_t seqNo) {
		rtp_detail::store32(&_ssrc, ssrc);
		_seqNo = seqNo;
		std::memset(_reserved, 0, sizeof(_reserved));
	}
};

// Full intra request (PT 206, FMT 4); the media source field is unused, the items name the
// sources.
struct RTC_CPP_EXPORT RtcpFir : RtcpFbWithItems<RtcpFirPart, 4> {};

// Receiver estimated maximum bitrate (PT 206, FMT 15, "REMB"): the bitrate as an 18-bit mantissa
// and a 6-bit exponent, then the SSRCs it applies to.
struct RTC_CPP_EXPORT RtcpRemb {
	RtcpFbHeader header;
	char _id[4];
	uint32_t _bitrate; // number of SSRCs (8 bits), exponent (6), mantissa (18)

	static constexpr uint8_t Format = 15;
	static size_t Size(unsigned int ssrcs) { return sizeof(RtcpRemb) + ssrcs * sizeof(SSRC); }

	bool hasIdentifier() const { return std::memcmp(_id, "REMB", 4) == 0; }
	unsigned int getNumSSRC() const { return rtp_detail::load32(&_bitrate) >> 24; }
	uint64_t getBitrate() const {
		uint32_t v = rtp_detail::load32(&_bitrate);
		return uint64_t(v & 0x3FFFF) << (v >> 18 & 0x3F);
	}
	SSRC getSsrc(unsigned int i) const {
		return rtp_detail::load32(reinterpret_cast<const char *>(this) + Size(i));
	}

	void setIdentifier() { std::memcpy(_id, "REMB", 4); }
	// Rounds down to what 18 bits of mantissa can hold.
	void setBitrate(unsigned int numSSRC, uint64_t bitrate) {
		uint32_t exponent = 0;
		while (bitrate >> exponent > 0x3FFFF) ++exponent;
		rtp_detail::store32(&_bitrate, uint32_t(numSSRC) << 24 | exponent << 18 |
										   uint32_t(bitrate >> exponent));
	}
	void setSsrc(unsigned int i, SSRC ssrc) {
		rtp_detail::store32(reinterpret_cast<char *>(this) + Size(i), ssrc);
	}
};

#pragma pack(pop)

} // namespace rtc
