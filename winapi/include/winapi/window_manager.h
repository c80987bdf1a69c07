// Window classes, top-level windows, their styles, placement, z-order, owners and regions, the
// monitors they lie on; the cursor is in input.h.
#pragma once

#include "winapi/input.h"
#include "winapi/messages.h"
#include "winapi/window_types.h"

#ifndef _WIN32

#define WS_POPUP 0x80000000u
#define WS_CHILD 0x40000000u
#define WS_MINIMIZE 0x20000000u
#define WS_VISIBLE 0x10000000u
#define WS_DISABLED 0x08000000u
#define WS_CAPTION 0x00C00000u
#define WS_OVERLAPPEDWINDOW 0x00CF0000u

#define WS_EX_TOPMOST 0x00000008u
#define WS_EX_TOOLWINDOW 0x00000080u
#define WS_EX_LAYERED 0x00080000u
#define WS_EX_NOREDIRECTIONBITMAP 0x00200000u

#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_USERDATA (-21)

#define SWP_NOSIZE 0x0001u
#define SWP_NOMOVE 0x0002u
#define SWP_NOZORDER 0x0004u
#define SWP_NOREDRAW 0x0008u
#define SWP_NOACTIVATE 0x0010u
#define SWP_SHOWWINDOW 0x0040u
#define SWP_HIDEWINDOW 0x0080u

#define HWND_TOP (reinterpret_cast<HWND>(0))
#define HWND_BOTTOM (reinterpret_cast<HWND>(1))
#define HWND_TOPMOST (reinterpret_cast<HWND>(-1))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(-2))

#define GW_HWNDFIRST 0u
#define GW_HWNDLAST 1u
#define GW_HWNDNEXT 2u
#define GW_HWNDPREV 3u
#define GW_OWNER 4u

#define GA_PARENT 1u
#define GA_ROOT 2u
#define GA_ROOTOWNER 3u

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9

#define LWA_COLORKEY 0x00000001u
#define LWA_ALPHA 0x00000002u

#define MONITOR_DEFAULTTONULL 0x00000000u
#define MONITOR_DEFAULTTOPRIMARY 0x00000001u

#define CW_USEDEFAULT (static_cast<int>(0x80000000u))

#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_CLASS_DOES_NOT_EXIST 1411L
#define ERROR_CLASS_HAS_WINDOWS 1412L

typedef struct tagWNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
} WNDCLASSW;

typedef struct tagCREATESTRUCTW {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
} CREATESTRUCTW;

typedef struct tagWINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  UINT flags;
} WINDOWPOS;

WINAPI_API ATOM RegisterClassW(const WNDCLASSW* windowClass);
WINAPI_API BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
WINAPI_API HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
WINAPI_API HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                                int x, int y, int width, int height, HWND parent, HMENU menu,
                                HINSTANCE instance, LPVOID param);
WINAPI_API BOOL DestroyWindow(HWND window);
WINAPI_API BOOL IsIconic(HWND window);
WINAPI_API BOOL IsWindowEnabled(HWND window);
WINAPI_API BOOL EnableWindow(HWND window, BOOL enable);
WINAPI_API BOOL ShowWindow(HWND window, int command);
WINAPI_API BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height,
                             UINT flags);
WINAPI_API HWND GetWindow(HWND window, UINT command);
WINAPI_API HWND GetAncestor(HWND window, UINT flags);
WINAPI_API HWND GetForegroundWindow(void);
WINAPI_API int GetClassNameW(HWND window, LPWSTR name, int capacity);
WINAPI_API LONG_PTR GetWindowLongPtrW(HWND window, int index);
WINAPI_API LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
WINAPI_API BOOL SetLayeredWindowAttributes(HWND window, DWORD colorKey, BYTE alpha, DWORD flags);
WINAPI_API BOOL GetLayeredWindowAttributes(HWND window, DWORD* colorKey, BYTE* alpha, DWORD* flags);
WINAPI_API int SetWindowRgn(HWND window, HRGN region, BOOL redraw);
WINAPI_API int GetWindowRgn(HWND window, HRGN region);
WINAPI_API HMONITOR MonitorFromRect(LPCRECT rect, DWORD flags);

#endif
