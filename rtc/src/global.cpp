/*
 * Keeps the process-wide log level and callback, and hands preload and cleanup on to the
 * implementation. LogEnabled reads the atomic level without a lock, while the callback is shared
 * under a mutex.
 */
#include "global.hpp"
#include "lifetime.hpp"
#include "log.hpp"
#include "sctp_stack.hpp"

#include <atomic>

namespace rtc {

namespace {

std::atomic<LogLevel> gLevel = LogLevel::None;
std::mutex gCallbackMutex;
LogCallback gCallback;

const char *LevelName(LogLevel level) {
	switch (level) {
	case LogLevel::Fatal: return "fatal";
	case LogLevel::Error: return "error";
	case LogLevel::Warning: return "warning";
	case LogLevel::Info: return "info";
	case LogLevel::Debug: return "debug";
	case LogLevel::Verbose: return "verbose";
	default: return "none";
	}
}

} // namespace

void InitLogger(LogLevel level, LogCallback callback) {
	std::lock_guard lock(gCallbackMutex);
	gCallback = std::move(callback);
	gLevel = level;
}

void Preload() { impl::SctpStack::Preload(); }

std::shared_future<void> Cleanup() { return impl::CleanupWhenAllGone(); }

std::ostream &operator<<(std::ostream &out, LogLevel level) { return out << LevelName(level); }

namespace impl {

bool LogEnabled(LogLevel level) {
	const auto threshold = gLevel.load();
	// None on either side switches the message off, so it is ruled out before the levels are
	// compared.
	return level != LogLevel::None && threshold != LogLevel::None && level <= threshold;
}

void LogLine(LogLevel level, const string &text) {
	LogCallback callback;
	{
		// The callback is copied here and runs unlocked, so it may log or call InitLogger itself
		// without deadlocking.
		std::lock_guard lock(gCallbackMutex);
		callback = gCallback;
	}
	if (callback)
		callback(level, text);
	else
		std::cout << "rtc " << LevelName(level) << ": " << text << std::endl;
}

} // namespace impl
} // namespace rtc
