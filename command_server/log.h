// The command server's one log sink: every message goes to the host's callback at level 0, or
// nowhere when none is set.
#pragma once

#include <string>

#include "Cordane.h"

namespace cordane {

void SetLogCallback(LogCallback callback);
void LogMessage(const std::string& text);

}  // namespace cordane
