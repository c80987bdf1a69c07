#include "rtppacketizer.hpp"

#include <algorithm>

namespace rtc {

namespace {

constexpr uint16_t OneByteExtensionProfile = 0xBEDE;

// Appends one element of the one-byte form: id, length - 1, data.
void AppendExtension(binary &elements, uint8_t id, const uint8_t *data, size_t size) {
	elements.push_back(byte(id << 4 | (size - 1)));
	for (size_t i = 0; i < size; ++i) elements.push_back(byte(data[i]));
}

bool WritableId(uint8_t id) { return id >= 1 && id <= 14; }

bool WritableValue(const optional<string> &value) {
	return value && !value->empty() && value->size() <= 16;
}

binary ExtensionElements(const RtpPacketizationConfig &config) {
	binary elements;
	if (WritableId(config.videoOrientationId))
		AppendExtension(elements, config.videoOrientationId, &config.videoOrientation, 1);
	if (WritableId(config.midId) && WritableValue(config.mid))
		AppendExtension(elements, config.midId,
						reinterpret_cast<const uint8_t *>(config.mid->data()), config.mid->size());
	if (WritableId(config.ridId) && WritableValue(config.rid))
		AppendExtension(elements, config.ridId,
						reinterpret_cast<const uint8_t *>(config.rid->data()), config.rid->size());
	if (WritableId(config.playoutDelayId)) {
		uint16_t min = std::min<uint16_t>(config.playoutDelayMin, 0xFFF);
		uint16_t max = std::min<uint16_t>(config.playoutDelayMax, 0xFFF);
		uint8_t delay[3] = {uint8_t(min >> 4), uint8_t((min & 0xF) << 4 | max >> 8), uint8_t(max)};
		AppendExtension(elements, config.playoutDelayId, delay, 3);
	}
	elements.resize((elements.size() + 3) & ~size_t(3), byte(0));
	return elements;
}

} // namespace

RtpPacketizer::RtpPacketizer(shared_ptr<RtpPacketizationConfig> rtpConfig)
	: rtpConfig(std::move(rtpConfig)) {}

RtpPacketizer::~RtpPacketizer() = default;

void RtpPacketizer::outgoing(message_vector &messages, const message_callback &) {
	for (auto &message : messages)
		if (message && message->type == Message::Binary)
			message = packetize(message, false); // read in place: the packet is a new message
}

message_ptr RtpPacketizer::packetize(shared_ptr<binary> payload, bool mark) {
	const RtpPacketizationConfig &config = *rtpConfig;
	binary extension = ExtensionElements(config);
	size_t headerSize =
		sizeof(RtpHeader) + (extension.empty() ? 0 : sizeof(RtpExtensionHeader) + extension.size());
	size_t payloadSize = payload ? payload->size() : 0;

	auto packet = make_message(headerSize + payloadSize, Message::Binary, config.ssrc);
	auto &header = *reinterpret_cast<RtpHeader *>(packet->data());
	header._first = 0;
	header.setVersion(2);
	header.setExtension(!extension.empty());
	header._payloadType = 0;
	header.setMarker(mark);
	header.setPayloadType(config.payloadType);
	header.setSeqNumber(config.sequenceNumber);
	header.setTimestamp(config.timestamp);
	header.setSsrc(config.ssrc);
	auto *cursor = packet->data() + sizeof(RtpHeader);
	if (!extension.empty()) {
		auto &extHeader = *reinterpret_cast<RtpExtensionHeader *>(cursor);
		extHeader.setProfile(OneByteExtensionProfile);
		extHeader.setLength(uint16_t(extension.size() / 4));
		cursor = std::copy(extension.begin(), extension.end(), cursor + sizeof(RtpExtensionHeader));
	}
	if (payloadSize) std::copy(payload->begin(), payload->end(), cursor);

	++rtpConfig->sequenceNumber;
	return packet;
}

} // namespace rtc
