/*
 * Builds messages from sizes, buffers or variants and turns them back into variants. The type
 * decides the way back: String becomes a string, any other type a binary.
 */
#include "message.hpp"

namespace rtc {

message_ptr make_message(size_t size, Message::Type type, unsigned int stream,
						 shared_ptr<Reliability> reliability) {
	auto message = std::make_shared<Message>(size, type);
	message->stream = stream;
	message->reliability = std::move(reliability);
	return message;
}

message_ptr make_message(binary &&data, Message::Type type, unsigned int stream,
						 shared_ptr<Reliability> reliability, shared_ptr<FrameInfo> frameInfo) {
	auto message = std::make_shared<Message>(std::move(data), type);
	message->stream = stream;
	message->reliability = std::move(reliability);
	message->frameInfo = std::move(frameInfo);
	return message;
}

// Makes a message of the given size with the original's properties but not its payload. The
// reliability and frame info are shared with the original, not duplicated. A null original gives
// null.
message_ptr make_message(size_t size, message_ptr orig) {
	if (!orig) return nullptr;
	auto message = std::make_shared<Message>(size, orig->type);
	message->stream = orig->stream;
	message->dscp = orig->dscp;
	message->reliability = orig->reliability;
	message->frameInfo = orig->frameInfo;
	return message;
}

message_ptr make_message(message_variant data) {
	return std::visit(
		[](auto &&value) -> message_ptr {
			using T = std::decay_t<decltype(value)>;
			// Text is copied byte by byte into the message, while a binary is moved in.
			if constexpr (std::is_same_v<T, string>) {
				const auto *bytes = reinterpret_cast<const byte *>(value.data());
				return make_message(bytes, bytes + value.size(), Message::String);
			} else {
				return make_message(std::move(value), Message::Binary);
			}
		},
		std::move(data));
}

message_variant to_variant(Message &&message) {
	if (message.type == Message::String)
		return string(reinterpret_cast<const char *>(message.data()), message.size());
	// Moves the payload out through the binary base, leaving the message without it; the string
	// case above has to copy.
	return std::move(static_cast<binary &>(message));
}

message_variant to_variant(const Message &message) {
	if (message.type == Message::String)
		return string(reinterpret_cast<const char *>(message.data()), message.size());
	return binary(message);
}

} // namespace rtc
