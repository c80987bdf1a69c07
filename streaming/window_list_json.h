// The page's window list: a JSON array without white space, one object per window.
#pragma once

#include <string>
#include <vector>

#include "window_info.h"

namespace vistrel {

// Tab, line feed, carriage return, quote and backslash as their two-byte escapes, other control
// bytes as \u00XX; every other byte unchanged (no code-page conversion).
std::string EscapeJsonText(const std::string& text);
std::string WindowListToJson(const std::vector<WindowInfo>& windows);

}  // namespace vistrel
