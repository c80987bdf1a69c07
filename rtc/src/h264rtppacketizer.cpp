#include "h264rtppacketizer.hpp"

#include <algorithm>

namespace rtc {

namespace {

constexpr uint8_t FuAType = 28;

// Annex B lets zero bytes trail a unit before the next start code; a unit itself never ends in
// one (the RBSP ends in a stop bit, and cabac_zero_words are followed by 0x03).
void AddUnit(NalUnits &units, binary::const_iterator begin, binary::const_iterator end) {
	while (end != begin && *(end - 1) == byte(0))
		--end;
	if (begin != end)
		units.push_back(std::make_shared<NalUnit>(begin, end));
}

} // namespace

H264RtpPacketizer::H264RtpPacketizer(Separator separator, shared_ptr<RtpPacketizationConfig> rtpConfig,
                                     uint16_t maxFragmentSize)
    : RtpPacketizer(std::move(rtpConfig)), mSeparator(separator), mMaxFragmentSize(maxFragmentSize) {}

optional<NalUnits> H264RtpPacketizer::splitFrame(const binary &frame) const {
	NalUnits units;
	if (mSeparator == Separator::Length) {
		size_t pos = 0;
		while (pos < frame.size()) {
			if (frame.size() - pos < 4)
				return nullopt;
			size_t length = size_t(frame[pos]) << 24 | size_t(frame[pos + 1]) << 16 |
			                size_t(frame[pos + 2]) << 8 | size_t(frame[pos + 3]);
			pos += 4;
			if (length > frame.size() - pos)
				return nullopt;
			if (length)
				units.push_back(std::make_shared<NalUnit>(frame.begin() + pos, frame.begin() + pos + length));
			pos += length;
		}
		return units;
	}

	// Bytes before the first start code are leading zeros or not H.264: they are dropped.
	auto match = NUSM_noMatch;
	optional<size_t> unitStart;
	for (size_t i = 0; i < frame.size(); ++i) {
		match = NalUnit::StartSequenceMatchSucc(match, frame[i], mSeparator);
		if (match != NUSM_shortMatch && match != NUSM_longMatch)
			continue;
		size_t codeSize = match == NUSM_longMatch ? 4 : 3;
		if (unitStart)
			AddUnit(units, frame.begin() + *unitStart, frame.begin() + (i + 1 - codeSize));
		unitStart = i + 1;
		match = NUSM_noMatch;
	}
	if (unitStart)
		AddUnit(units, frame.begin() + *unitStart, frame.end());
	return units;
}

void H264RtpPacketizer::packetizeUnit(const NalUnit &unit, bool lastOfFrame, message_vector &out) {
	if (unit.size() <= mMaxFragmentSize) {
		out.push_back(packetize(std::make_shared<binary>(unit), lastOfFrame));
		return;
	}

	// FU-A: indicator with the unit's F and NRI bits, header with its type; the unit's own header
	// byte is not sent.
	NalUnitHeader indicator = unit.header();
	indicator.setUnitType(FuAType);
	const size_t chunk = mMaxFragmentSize > 3 ? mMaxFragmentSize - 2u : 1u;
	for (size_t offset = 1; offset < unit.size(); offset += chunk) {
		size_t length = std::min(chunk, unit.size() - offset);
		bool isLast = offset + length == unit.size();
		NalUnitFragmentHeader fragmentHeader;
		fragmentHeader.setStart(offset == 1);
		fragmentHeader.setEnd(isLast);
		fragmentHeader.setUnitType(unit.unitType());

		auto fragment = std::make_shared<binary>();
		fragment->reserve(2 + length);
		fragment->push_back(byte(indicator._first));
		fragment->push_back(byte(fragmentHeader._first));
		fragment->insert(fragment->end(), unit.begin() + offset, unit.begin() + offset + length);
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
		if (!units)
			continue; // a malformed length-prefixed frame is dropped whole
		for (size_t i = 0; i < units->size(); ++i)
			packetizeUnit(*(*units)[i], i + 1 == units->size(), result);
	}
	messages.swap(result);
}

} // namespace rtc
