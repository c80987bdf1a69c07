// What the proxy thread reads of the desktop: the editor's main windows, their visible bounds,
// the shape they cover and where a proxy goes in the z-order.
#pragma once

#include <optional>
#include <vector>

#include "winapi/regions.h"
#include "winapi/window_manager.h"

namespace cordane {

inline constexpr wchar_t kProxyClassName[] = L"PellixEditorBusyProxyWindow";

struct EditorWindowScan {
  std::vector<HWND> candidates;  // top of the z-order first
  bool dialogPresent = false;
  bool failed = false;
};

// The EnumWindows callback; param points at an EditorWindowScan.
BOOL CALLBACK CollectEditorWindows(HWND window, LPARAM param);
// A fresh scan; false when it cannot be trusted (enumeration failed, list full, or a dialog is up).
bool ScanEditorWindows(EditorWindowScan& scan);
// The extended frame bounds, or the window rectangle where the window manager has none; nullopt
// when neither can be read or they are empty.
std::optional<RECT> TargetBounds(HWND target);
// The window a proxy of target is placed after; null for the top of the non-topmost windows.
HWND FindProxyInsertAfter(HWND target);
// The part of bounds that target covers, in coordinates relative to the bounds' top-left corner;
// null when it cannot be built. The caller owns the region.
HRGN BuildProxyRegion(HWND target, const RECT& bounds);
bool SameRect(const RECT& a, const RECT& b);

}  // namespace cordane
