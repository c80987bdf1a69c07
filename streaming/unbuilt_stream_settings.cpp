// Stands in for the stream settings and diagnostics until they are built.
#include "stream_controller.h"

namespace vistrel {

void StreamController::AddSettingsCallbacks(ServerCallbacks&) {}

int32_t StreamController::GetStreamStatusJson(char*, int32_t, int32_t*) { return 0; }

}  // namespace vistrel
