// The host's log callback: every line is prefixed "TSK: " by its caller and dropped when none is set.
#pragma once

#include <cstdint>

#include "Tessock.h"

namespace tessock {

enum LogLevel : int32_t { kLogInfo = 0, kLogWarning = 1, kLogError = 2 };

void SetLogCallback(LogCallback callback);
void Log(LogLevel level, const char* text);

}  // namespace tessock
