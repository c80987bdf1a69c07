#pragma once

#include "global.hpp"

#include <sstream>

namespace rtc::impl {

bool LogEnabled(LogLevel level);
void LogLine(LogLevel level, const string &text);

// Builds one log line and hands it over when the statement ends.
class LogStream {
public:
	explicit LogStream(LogLevel level) : mLevel(level) {}
	~LogStream() { LogLine(mLevel, mStream.str()); }
	template <typename T> LogStream &operator<<(const T &value) {
		mStream << value;
		return *this;
	}

private:
	LogLevel mLevel;
	std::ostringstream mStream;
};

} // namespace rtc::impl

// A loop that runs at most once keeps the macro safe inside an unbraced if.
#define RTC_LOG(level)                                                                             \
	for (bool rtcLogOnce = ::rtc::impl::LogEnabled(::rtc::LogLevel::level); rtcLogOnce;            \
		 rtcLogOnce = false)                                                                       \
	::rtc::impl::LogStream(::rtc::LogLevel::level)
