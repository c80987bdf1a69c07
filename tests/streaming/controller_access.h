// Test-only reach into the process-wide controller: the session behind the routes, so that a test
// can watch the input callback and choose the next offer's codec before capture control exists.
#pragma once

#include "stream_controller.h"

namespace vistrel {

struct StreamControllerTestAccess {
  static WebRtcSession& Session() { return StreamController::Instance().session; }
};

}  // namespace vistrel
