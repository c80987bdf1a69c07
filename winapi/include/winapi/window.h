// Top-level windows, the primary screen's size, and posted window messages.
#pragma once

#include "winapi/base.h"

#ifndef _WIN32

struct HWND__;
typedef HWND__* HWND;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;

typedef struct tagRECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
} RECT, *LPRECT;

typedef struct tagPOINT {
  LONG x;
  LONG y;
} POINT, *LPPOINT;

#define CALLBACK
typedef BOOL (*WNDENUMPROC)(HWND window, LPARAM context);

#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_NOT_ENOUGH_QUOTA 1816L  // a window's queue of posted messages is full

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1

#define WM_KEYDOWN 0x0100u
#define WM_KEYUP 0x0101u
#define WM_MOUSEMOVE 0x0200u
#define WM_LBUTTONDOWN 0x0201u
#define WM_LBUTTONUP 0x0202u
#define WM_RBUTTONDOWN 0x0204u
#define WM_RBUTTONUP 0x0205u
#define WM_MOUSEWHEEL 0x020Au

// Top-level windows in z-order, the topmost first.
WINAPI_API BOOL EnumWindows(WNDENUMPROC callback, LPARAM context);
WINAPI_API BOOL IsWindow(HWND window);
WINAPI_API BOOL IsWindowVisible(HWND window);
// The owning thread's id, or 0 for a handle that names no window; pid may be null.
WINAPI_API DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId);
// The title in the ANSI code page, cut to capacity - 1 bytes and terminated; its length.
WINAPI_API int GetWindowTextA(HWND window, LPSTR text, int capacity);
WINAPI_API BOOL GetWindowRect(HWND window, LPRECT rect);  // screen coordinates, frame included
WINAPI_API BOOL GetClientRect(HWND window, LPRECT rect);  // left and top are 0
WINAPI_API int GetSystemMetrics(int index);

WINAPI_API BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

#endif
