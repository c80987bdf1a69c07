// The operating system's visible top-level windows of at least 50 by 50 pixels.
#pragma once

#include <vector>

#include "window_info.h"
#include "winapi/window.h"

namespace vistrel {

// pid, taken as signed, of 1 or more keeps that process's windows only; in z-order.
std::vector<WindowInfo> EnumerateWindows(uint32_t pid);
// EnumWindows' callback; context is the filter and the growing list. Never stops the enumeration.
BOOL CALLBACK CollectWindowProc(HWND window, LPARAM context);

}  // namespace vistrel
