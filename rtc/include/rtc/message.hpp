#pragma once

#include "common.hpp"
#include "frameinfo.hpp"
#include "reliability.hpp"

namespace rtc {

struct RTC_CPP_EXPORT Message : binary {
	// Control and Reset are internal: data-channel establishment and stream resets.
	enum Type { Binary, String, Control, Reset };

	Message(const Message &message) = default;
	Message(size_t size, Type type_ = Binary) : binary(size), type(type_) {}

	template <typename Iterator>
	Message(Iterator begin_, Iterator end_, Type type_ = Binary)
		: binary(begin_, end_), type(type_) {}

	Message(binary &&data, Type type_ = Binary) : binary(std::move(data)), type(type_) {}

	Type type;
	unsigned int stream = 0; // SCTP stream id, or SSRC for media
	unsigned int dscp = 0;
	shared_ptr<Reliability> reliability;
	shared_ptr<FrameInfo> frameInfo;
};

using message_ptr = shared_ptr<Message>;
using message_callback = std::function<void(message_ptr message)>;
using message_vector = std::vector<message_ptr>;

inline size_t message_size_func(const message_ptr &m) {
	return m->type == Message::Binary || m->type == Message::String ? m->size() : 0;
}

template <typename Iterator>
message_ptr make_message(Iterator begin, Iterator end, Message::Type type = Message::Binary,
						 unsigned int stream = 0, shared_ptr<Reliability> reliability = nullptr,
						 shared_ptr<FrameInfo> frameInfo = nullptr) {
	auto message = std::make_shared<Message>(begin, end, type);
	message->stream = stream;
	message->reliability = std::move(reliability);
	message->frameInfo = std::move(frameInfo);
	return message;
}

RTC_CPP_EXPORT message_ptr make_message(size_t size, Message::Type type = Message::Binary,
										unsigned int stream = 0,
										shared_ptr<Reliability> reliability = nullptr);

RTC_CPP_EXPORT message_ptr make_message(binary &&data, Message::Type type = Message::Binary,
										unsigned int stream = 0,
										shared_ptr<Reliability> reliability = nullptr,
										shared_ptr<FrameInfo> frameInfo = nullptr);

// A message of the given size that carries the stream, type and reliability of orig.
RTC_CPP_EXPORT message_ptr make_message(size_t size, message_ptr orig);

// A string gives a String message, a binary a Binary one.
RTC_CPP_EXPORT message_ptr make_message(message_variant data);

RTC_CPP_EXPORT message_variant to_variant(Message &&message);
RTC_CPP_EXPORT message_variant to_variant(const Message &message);

} // namespace rtc
