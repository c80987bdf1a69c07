#include "log.h"

#include <atomic>

namespace tessock {
namespace {

std::atomic<LogCallback> logCallback{nullptr};

}  // namespace

void SetLogCallback(LogCallback callback) { logCallback.exchange(callback); }

void Log(LogLevel level, const char* text) {
  if (LogCallback callback = logCallback.load()) callback(level, text);
}

}  // namespace tessock
