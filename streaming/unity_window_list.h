// The host's description of the editor's own windows: a JSON array of flat objects, read entry by
// entry with the field readers, never rejected.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel {

struct UnityWindowEntry {
  int32_t id = 0;  // the editor's InstanceID
  std::string title;
  std::string type;
  std::string viewType;
  bool docked = false;
  int32_t x = 0;  // the view's rectangle in screen coordinates
  int32_t y = 0;
  int32_t w = 0;
  int32_t h = 0;
};

// One entry per "{" ... first "}" in the text; an empty text or "[]" gives none.
std::vector<UnityWindowEntry> ParseUnityWindowList(const std::string& json);

}  // namespace vistrel
