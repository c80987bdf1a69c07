// The desktop window manager's window attributes.
#pragma once

#include "winapi/com.h"
#include "winapi/window_types.h"

#ifdef _WIN32
#include <dwmapi.h>
#else

#define DWMWA_EXTENDED_FRAME_BOUNDS 9u
#define DWMWA_CLOAKED 14u

WINAPI_API HRESULT DwmGetWindowAttribute(HWND window, DWORD attribute, LPVOID value, DWORD size);

#endif
