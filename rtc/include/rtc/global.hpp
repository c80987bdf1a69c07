#pragma once

#include "common.hpp"

#include <future>
#include <iostream>

namespace rtc {

enum class LogLevel {
	None = 0,
	Fatal = 1,
	Error = 2,
	Warning = 3,
	Info = 4,
	Debug = 5,
	Verbose = 6
};

typedef std::function<void(LogLevel level, string message)> LogCallback;

// Without a callback, lines at or above the level go to standard output.
RTC_CPP_EXPORT void InitLogger(LogLevel level, LogCallback callback = nullptr);

// Loads the process-wide resources (the SCTP stack) ahead of the first peer connection.
RTC_CPP_EXPORT void Preload();
// Releases them once no peer connection uses them any more: the future is ready when every
// connection, channel and track is gone and the layer's threads have ended. Never call it from a
// callback.
RTC_CPP_EXPORT std::shared_future<void> Cleanup();

RTC_CPP_EXPORT std::ostream &operator<<(std::ostream &out, LogLevel level);

} // namespace rtc
