// The controller's window list: the host's text kept as given, merged with the operating system's
// windows at every request.
#include <cstdio>

#include "settings_replies.h"
#include "stream_controller.h"
#include "unity_window_list.h"
#include "window_enumeration.h"
#include "window_list_json.h"

namespace vistrel {
namespace {

bool TitlesMatch(const std::string& a, const std::string& b) {
  return !a.empty() && !b.empty() &&
         (a.find(b) != std::string::npos || b.find(a) != std::string::npos);
}

}  // namespace

void StreamController::AddWindowListCallbacks(ServerCallbacks& callbacks) {
  callbacks.getWindows = [this] { return GetWindowListJson(); };
}

bool StreamController::UpdateWindowList(const char* json) {
  if (!json) return false;
  std::lock_guard lock(windowListMutex);
  windowListJson = json;
  const std::vector<UnityWindowEntry> entries = ParseUnityWindowList(windowListJson);
  std::fprintf(stderr, "[VSL] UpdateWindowList: %zu entries\n", entries.size());
  for (const UnityWindowEntry& entry : entries) {
    std::fprintf(stderr, "  id=%d title='%s' type='%s' viewType='%s' docked=%d (%d,%d %dx%d)\n",
                 entry.id, entry.title.c_str(), entry.type.c_str(), entry.viewType.c_str(),
                 entry.docked ? 1 : 0, entry.x, entry.y, entry.w, entry.h);
  }
  return true;
}

void StreamController::MergeUnityWindows(std::vector<WindowInfo>& windows,
                                         const std::string& hostJson) {
  const std::vector<UnityWindowEntry> entries = ParseUnityWindowList(hostJson);
  if (entries.empty()) return;
  for (WindowInfo& window : windows) {
    for (const UnityWindowEntry& entry : entries) {
      if (entry.docked || !TitlesMatch(entry.title, window.title)) continue;
      if (!entry.viewType.empty()) window.viewType = entry.viewType;
      if (!entry.type.empty()) window.typeName = entry.type;
      break;
    }
  }
  for (const UnityWindowEntry& entry : entries) {
    if (!entry.docked || entry.viewType.empty() || entry.w < 1 || entry.h < 1) continue;
    WindowInfo virtualWindow;
    virtualWindow.id = kVirtualWindowIdBase + static_cast<uint32_t>(entry.id);
    virtualWindow.title = entry.title;
    virtualWindow.x = virtualWindow.sx = entry.x;
    virtualWindow.y = virtualWindow.sy = entry.y;
    virtualWindow.w = virtualWindow.sw = entry.w;
    virtualWindow.h = virtualWindow.sh = entry.h;
    virtualWindow.viewType = entry.viewType;
    virtualWindow.typeName = entry.type;
    virtualWindow.docked = true;
    windows.push_back(std::move(virtualWindow));
  }
}

std::string StreamController::GetWindowListJson() {
  std::vector<WindowInfo> windows = EnumerateWindows(static_cast<uint32_t>(unityPid.load()));
  std::lock_guard lock(windowListMutex);
  if (!windows.empty()) {
    MergeUnityWindows(windows, windowListJson);
    return WindowListToJson(windows);
  }
  // Without an operating-system window the host's own text is all there is to show.
  if (!windowListJson.empty() && windowListJson != "[]") return windowListJson;
  return "[]";
}

int32_t StreamController::GetWindowListJson(char* buffer, int32_t capacity, int32_t* length) {
  return CopyWholeText(GetWindowListJson(), buffer, capacity, length);
}

ScreenRegion StreamController::FindVirtualWindowRegion(uint32_t virtualId) {
  ScreenRegion region;
  std::lock_guard lock(windowListMutex);
  for (const UnityWindowEntry& entry : ParseUnityWindowList(windowListJson)) {
    if (static_cast<uint32_t>(entry.id) + kVirtualWindowIdBase != virtualId || entry.w <= 0 ||
        entry.h <= 0) {
      continue;
    }
    region = ScreenRegion{entry.x, entry.y, entry.w, entry.h};
    std::fprintf(stderr, "[VSL] Region for vid=0x%x: (%d,%d %dx%d)\n", virtualId, region.x,
                 region.y, region.width, region.height);
    break;
  }
  return region;
}

}  // namespace vistrel
