// Placeholder until the window list lands (replaced at merge).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel {

struct WindowInfo {
  uint32_t id = 0;
  uint32_t pid = 0;
  std::string owner;
  std::string title;
  int32_t x = 0, y = 0, w = 0, h = 0;
};

std::vector<WindowInfo> EnumerateWindows(uint32_t pid);

}  // namespace vistrel
