// The proxy window: an invisible popup laid over a busy editor window that eats its clicks.
#pragma once

#include "winapi/window_manager.h"

namespace cordane {

LRESULT CALLBACK BusyProxyWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
bool RegisterProxyClass(HINSTANCE instance);
void UnregisterProxyClass(HINSTANCE instance);
// A hidden proxy for target at 0,0 with no size; null when it cannot be made.
HWND CreateProxyWindow(HINSTANCE instance, HWND target);
void HideProxy(HWND proxy);

}  // namespace cordane
