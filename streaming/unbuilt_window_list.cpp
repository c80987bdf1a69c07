// Stands in for the window list until it is built: the host's list is refused.
#include "stream_controller.h"

namespace vistrel {

void StreamController::AddWindowListCallbacks(ServerCallbacks&) {}

bool StreamController::UpdateWindowList(const char*) { return false; }
int32_t StreamController::GetWindowListJson(char*, int32_t, int32_t*) { return 0; }

}  // namespace vistrel

#include "window_list.h"
namespace vistrel {
std::vector<WindowInfo> EnumerateWindows(uint32_t) { return {}; }
ScreenRegion StreamController::FindVirtualWindowRegion(uint32_t) { return {}; }
}  // namespace vistrel
