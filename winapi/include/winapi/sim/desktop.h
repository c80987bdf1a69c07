// Control of the simulated desktop, for tests and the demo host: the primary screen, top-level
// windows of given processes and their client pixels, process image paths, and what was posted to a
// window. Library code never includes this header.
#pragma once

#include "winapi/window.h"

// Pixels are 32-bit values 0x00RRGGBB: in memory blue, green, red, then a fourth byte, as a top-down
// 32-bit DIB holds them.
typedef DWORD WinSimPixel;

// Zero-initialised, a visible window of this process on a new thread id, untitled, with an empty
// rectangle. Fields added later keep that rule: zero means the plain default.
struct WinSimWindow {
  DWORD processId;          // 0: this process
  DWORD threadId;           // 0: a new thread id of its own
  const char* className;    // null: empty
  const char* title;        // ANSI text; null: empty
  RECT windowRect;          // screen coordinates, frame included
  RECT clientRect;          // screen coordinates; empty (all 0): the whole window rectangle
  BOOL hidden;              // not visible
  WinSimPixel fillColour;   // the client area's pixels at creation and after it grows
  WinSimPixel frameColour;  // what the non-client part of the window shows on the screen
};

// Where a new window goes in the z-order.
enum WinSimPlace { WinSimOnTop = 0, WinSimAtBottom = 1 };

struct WinSimMessage {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// Back to the start: no windows and a 1920 x 1080 primary screen of desktop colour 0.
WINAPI_API void WinSim_ResetDesktop(void);
WINAPI_API void WinSim_SetScreenSize(int width, int height);  // what SM_CXSCREEN/SM_CYSCREEN give
WINAPI_API void WinSim_SetDesktopColour(WinSimPixel colour);  // the screen where no window is

// Null when the record is null.
WINAPI_API HWND WinSim_CreateWindow(const WinSimWindow* window, WinSimPlace place);
WINAPI_API BOOL WinSim_DestroyWindow(HWND window);
WINAPI_API BOOL WinSim_SetWindowPlace(HWND window, WinSimPlace place);
// clientRect null or empty: the whole window rectangle. The client pixels keep their top-left part;
// new ones get the window's fill colour.
WINAPI_API BOOL WinSim_MoveWindow(HWND window, const RECT* windowRect, const RECT* clientRect);
WINAPI_API BOOL WinSim_ShowWindow(HWND window, BOOL visible);
WINAPI_API BOOL WinSim_SetWindowTitle(HWND window, const char* title);
// Fills a rectangle of the client area (client coordinates, clipped; null: all of it).
WINAPI_API BOOL WinSim_PaintWindow(HWND window, const RECT* area, WinSimPixel colour);
// Copies rows of width pixels each, top-down, into the client area at its origin (clipped).
WINAPI_API BOOL WinSim_SetWindowPixels(HWND window, const WinSimPixel* pixels, int width,
                                       int height);
// The client pixel at (x, y) in client coordinates; false outside the client area.
WINAPI_API BOOL WinSim_GetWindowPixel(HWND window, int x, int y, WinSimPixel* pixel);

// The executable path OpenProcess and QueryFullProcessImageNameA answer for pid; null forgets it.
// Only this process and processes with a path can be opened.
WINAPI_API void WinSim_SetProcessImagePath(DWORD processId, const char* path);

// Takes up to capacity of the oldest messages posted to the window, in order; how many were taken.
WINAPI_API int WinSim_TakePostedMessages(HWND window, WinSimMessage* messages, int capacity);
