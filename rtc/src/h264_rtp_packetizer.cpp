#include "h264rtppacketizer.hpp"

#include "log.hpp"

#include <algorithm>

namespace rtc {

namespace {

constexpr uint8_t FuAType = 28;

uint8_t At(const binary &data, size_t i) { return uint8_t(data[i]); }

// The next 00 00 01 at or after pos, or the frame's size. Looks at every third byte first: when it
// is above 1, no start code can end in or around it.
size_t FindShortStartCode(const binary &frame, size_t pos) {
	while (pos + 3 <= frame.size()) {
		uint8_t third = At(frame, pos + 2);
		if (third > 1)
			pos += 3;
		else if (third == 1 && At(frame, pos) == 0 && At(frame, pos + 1) == 0)
			return pos;
		else
			++pos;
	}
	return frame.size();
}

} // namespace

H264RtpPacketizer::H264RtpPacketizer(Separator separator,
									 shared_ptr<RtpPacketizationConfig> rtpConfig,
									 uint16_t maxFragmentSize)
	: RtpPacketizer(std::move(rtpConfig)), mSeparator(separator),
	  mMaxFragmentSize(maxFragmentSize) {}

optional<std::vector<H264RtpPacketizer::UnitRange>>
H264RtpPacketizer::splitFrame(const binary &frame) const {
	std::vector<UnitRange> units;
	if (mSeparator == Separator::Length) {
		size_t pos = 0;
		while (pos < frame.size()) {
			if (frame.size() - pos < 4) return nullopt;
			size_t length = size_t(At(frame, pos)) << 24 | size_t(At(frame, pos + 1)) << 16 |
							size_t(At(frame, pos + 2)) << 8 | At(frame, pos + 3);
			pos += 4;
			if (length > frame.size() - pos) return nullopt;
			if (length) units.push_back({pos, length});
			pos += length;
		}
		return units;
	}

	// Annex B lets zero bytes trail a unit before the next start code, and a unit never ends in
	// one (the RBSP ends in a stop bit, and cabac_zero_words are followed by 0x03): they are cut.
	// Bytes before the first start code are leading zeros or not H.264, and are dropped too.
	optional<size_t> unitStart;
	auto addUnit = [&](size_t end) {
		while (end > *unitStart && At(frame, end - 1) == 0) --end;
		if (end > *unitStart) units.push_back({*unitStart, end - *unitStart});
	};
	for (size_t pos = FindShortStartCode(frame, 0); pos < frame.size();
		 pos = FindShortStartCode(frame, pos)) {
		bool isLong = pos > 0 && At(frame, pos - 1) == 0;
		if (mSeparator == Separator::LongStartSequence && !isLong) {
			pos += 3; // part of the unit
			continue;
		}
		if (unitStart) addUnit(pos);
		unitStart = pos + 3;
		pos += 3;
	}
	if (unitStart) addUnit(frame.size());
	return units;
}

void H264RtpPacketizer::packetizeUnit(const byte *unit, size_t size, bool lastOfFrame,
									  message_vector &out) {
	if (size <= mMaxFragmentSize) {
		out.push_back(packetize(std::make_shared<binary>(unit, unit + size), lastOfFrame));
		return;
	}

	// FU-A: indicator with the unit's F and NRI bits, header with its type; the unit's own header
	// byte is not sent.
	NalUnitHeader unitHeader{uint8_t(unit[0])};
	NalUnitHeader indicator = unitHeader;
	indicator.setUnitType(FuAType);
	const size_t chunk = mMaxFragmentSize > 3 ? mMaxFragmentSize - 2u : 1u;
	for (size_t offset = 1; offset < size; offset += chunk) {
		size_t length = std::min(chunk, size - offset);
		bool isLast = offset + length == size;
		NalUnitFragmentHeader fragmentHeader;
		fragmentHeader.setStart(offset == 1);
		fragmentHeader.setEnd(isLast);
		fragmentHeader.setUnitType(unitHeader.unitType());

		auto fragment = std::make_shared<binary>();
		fragment->reserve(2 + length);
		fragment->push_back(byte(indicator._first));
		fragment->push_back(byte(fragmentHeader._first));
		fragment->insert(fragment->end(), unit + offset, unit + offset + length);
		out.push_back(packetize(std::move(fragment), lastOfFrame && isLast));
	}
}

void H264RtpPacketizer::outgoing(message_vector &messages, const message_callback &) {
	message_vector result;
	for (auto &message : messages) {
		if (!message || message->type != Message::Binary) {
			result.push_back(std::move(message));
			continue;
		}
		auto units = splitFrame(*message);
		if (!units) {
			RTC_LOG(Warning) << "Dropped an H.264 frame whose NAL unit lengths run past its end";
			continue;
		}
		for (size_t i = 0; i < units->size(); ++i)
			packetizeUnit(message->data() + (*units)[i].offset, (*units)[i].size,
						  i + 1 == units->size(), result);
	}
	messages.swap(result);
}

} // namespace rtc
