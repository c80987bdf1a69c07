// Control of how simulated windows behave towards window management: answering messages, the
// window manager's view of them, clicks, and what a test needs to observe. Library code never
// includes this header.
#pragma once

#include "winapi/sim/desktop.h"
#include "winapi/window_manager.h"

// A window that stops answering lets every message sent to it time out until it answers again.
WINAPI_API BOOL WinSim_SetAnswering(HWND window, BOOL answering);
// How many messages were sent to a window of the simulation, answered or not.
WINAPI_API int WinSim_SentMessageCount(HWND window);
// The DWMWA_CLOAKED value.
WINAPI_API BOOL WinSim_SetCloaked(HWND window, DWORD cloaked);
// The extended frame bounds are the window rectangle less this inset on each side.
WINAPI_API BOOL WinSim_SetFrameInset(HWND window, const RECT* inset);
// FALSE: every DwmGetWindowAttribute fails with E_NOTIMPL, as without a window manager.
WINAPI_API void WinSim_SetWindowManagerPresent(BOOL present);
// A left click at a screen point, through the cursor: it goes to the topmost visible window whose
// rectangle and region hold the point, activating it as WM_MOUSEACTIVATE decides. The window that
// the click reached (whether or not it ate it), or null.
WINAPI_API HWND WinSim_Click(int x, int y);
// Regions whose handles are still to be deleted.
WINAPI_API int WinSim_LiveRegionCount(void);
// Waits until the thread enters a message wait of at least minimumMs, for at most timeoutMs.
WINAPI_API BOOL WinSim_WaitForMessageWait(DWORD threadId, DWORD minimumMs, DWORD timeoutMs);
