// One entry of the page's window list: an operating-system window, or a docked editor view that has
// none of its own (a virtual window).
#pragma once

#include <cstdint>
#include <string>

namespace vistrel {

// Ids of this value or more (unsigned) name docked editor views: the base plus the view's InstanceID.
constexpr uint32_t kVirtualWindowIdBase = 0x10000000u;

struct WindowInfo {
  uint32_t id = 0;  // the window handle's low 32 bits, or a virtual id
  uint32_t pid = 0;
  std::string owner;  // executable file name of the owning process
  std::string title;  // ANSI code page
  int32_t x = 0;      // the whole window rectangle in screen coordinates
  int32_t y = 0;
  int32_t w = 0;
  int32_t h = 0;
  int32_t layer = 0;
  bool onScreen = true;
  std::string viewType;
  std::string typeName;
  bool docked = false;
  int32_t sx = 0;  // a virtual window's screen rectangle
  int32_t sy = 0;
  int32_t sw = 0;
  int32_t sh = 0;
};

}  // namespace vistrel
