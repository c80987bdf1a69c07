#pragma once

#include "common.hpp"

namespace rtc {

#pragma pack(push, 1)

// The byte that starts every H.264 NAL unit.
struct RTC_CPP_EXPORT NalUnitHeader {
	uint8_t _first = 0;

	bool forbiddenBit() const { return _first >> 7; }
	uint8_t nri() const { return _first >> 5 & 0x03; }
	uint8_t unitType() const { return _first & 0x1F; }

	void setForbiddenBit(bool isSet) { _first = uint8_t((_first & 0x7F) | (isSet ? 0x80 : 0)); }
	void setNRI(uint8_t nri) { _first = uint8_t((_first & 0x9F) | (nri & 0x03) << 5); }
	void setUnitType(uint8_t type) { _first = uint8_t((_first & 0xE0) | (type & 0x1F)); }
};

// The second byte of an FU-A packet (RFC 6184): start, end, reserved, and the fragmented unit's type.
struct RTC_CPP_EXPORT NalUnitFragmentHeader {
	uint8_t _first = 0;

	bool isStart() const { return _first >> 7; }
	bool isEnd() const { return _first >> 6 & 1; }
	bool reservedBit() const { return _first >> 5 & 1; }
	uint8_t unitType() const { return _first & 0x1F; }

	void setStart(bool isSet) { _first = uint8_t((_first & 0x7F) | (isSet ? 0x80 : 0)); }
	void setEnd(bool isSet) { _first = uint8_t((_first & 0xBF) | (isSet ? 0x40 : 0)); }
	void setReservedBit(bool isSet) { _first = uint8_t((_first & 0xDF) | (isSet ? 0x20 : 0)); }
	void setUnitType(uint8_t type) { _first = uint8_t((_first & 0xE0) | (type & 0x1F)); }
};

#pragma pack(pop)

// One NAL unit, header byte included, start code or length prefix removed.
struct RTC_CPP_EXPORT NalUnit : binary {
	// How NAL units are delimited in a frame handed to the packetizer.
	enum class Separator {
		Length = 0,             // a 4-byte big-endian length before each unit
		LongStartSequence = 1,  // 00 00 00 01
		ShortStartSequence = 2, // 00 00 01
		StartSequence = 3,      // either, mixed
	};

	NalUnit() = default;
	explicit NalUnit(binary &&data) : binary(std::move(data)) {}
	template <typename Iterator> NalUnit(Iterator begin_, Iterator end_) : binary(begin_, end_) {}

	NalUnitHeader header() const {
		return empty() ? NalUnitHeader{} : NalUnitHeader{uint8_t(front())};
	}
	bool forbiddenBit() const { return header().forbiddenBit(); }
	uint8_t nri() const { return header().nri(); }
	uint8_t unitType() const { return header().unitType(); }
	// Everything after the header byte.
	binary payload() const { return empty() ? binary{} : binary(begin() + 1, end()); }
};

class RTC_CPP_EXPORT NalUnits : public std::vector<shared_ptr<NalUnit>> {
public:
	// The minimum IPv6 MTU less the IPv6, UDP and RTP headers.
	static const uint16_t defaultMaximumFragmentSize = uint16_t(1280 - 12 - 8 - 40);
};

} // namespace rtc
