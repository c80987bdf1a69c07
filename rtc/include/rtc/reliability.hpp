#pragma once

#include "common.hpp"

#include <chrono>

namespace rtc {

// Delivery guarantees of a data channel. Reliable when neither limit is set; the two limits
// exclude each other.
struct RTC_CPP_EXPORT Reliability {
	bool unordered = false;
	optional<std::chrono::milliseconds> maxPacketLifeTime;
	optional<unsigned int> maxRetransmits;

	// Deprecated form, kept for callers written against it; used only when both limits above
	// are unset.
	enum class Type { Reliable = 0, Rexmit, Timed };
	Type type = Type::Reliable;
	variant<int, std::chrono::milliseconds> rexmit = 0;
};

} // namespace rtc
