#pragma once

#include "common.hpp"

namespace rtc {

struct RTC_CPP_EXPORT FrameInfo {
	FrameInfo(uint8_t payloadType, uint32_t timestamp)
		: payloadType(payloadType), timestamp(timestamp) {}
	uint8_t payloadType;
	uint32_t timestamp;
};

} // namespace rtc
