#include "unity_window_list.h"

#include "json_fields.h"

namespace vistrel {

std::vector<UnityWindowEntry> ParseUnityWindowList(const std::string& json) {
  std::vector<UnityWindowEntry> entries;
  if (json.empty() || json == "[]") return entries;
  size_t position = 0;
  while (position < json.size()) {
    size_t open = json.find('{', position);
    if (open == std::string::npos) break;
    size_t close = json.find('}', open);
    if (close == std::string::npos) break;
    const std::string object = json.substr(open, close - open + 1);
    position = close + 1;

    UnityWindowEntry entry;
    entry.id = JsonGetInt(object, "id", 0);
    entry.title = JsonGetString(object, "title");
    entry.type = JsonGetString(object, "type");
    entry.viewType = JsonGetString(object, "viewType");
    entry.docked = object.find("\"docked\":true") != std::string::npos;
    entry.x = JsonGetInt(object, "x", 0);
    entry.y = JsonGetInt(object, "y", 0);
    entry.w = JsonGetInt(object, "w", 0);
    entry.h = JsonGetInt(object, "h", 0);
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace vistrel
