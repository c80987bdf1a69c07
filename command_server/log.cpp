#include "log.h"

#include <atomic>

namespace cordane {
namespace {

std::atomic<LogCallback> logCallback{nullptr};

}  // namespace

void SetLogCallback(LogCallback callback) { logCallback.exchange(callback); }

void LogMessage(const std::string& text) {
  LogCallback callback = logCallback.load();
  if (callback != nullptr) callback(0, text.c_str());
}

}  // namespace cordane
