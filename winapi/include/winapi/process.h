// Process ids and the executable path of a process.
#pragma once

#include "winapi/base.h"

#ifndef _WIN32

#define PROCESS_QUERY_INFORMATION 0x0400u
#define PROCESS_QUERY_LIMITED_INFORMATION 0x1000u

WINAPI_API DWORD GetCurrentProcessId(void);
WINAPI_API DWORD GetCurrentThreadId(void);
WINAPI_API HANDLE OpenProcess(DWORD access, BOOL inheritHandle, DWORD processId);
// flags 0: the Win32 path form. size: the capacity in, the length without terminator out.
WINAPI_API BOOL QueryFullProcessImageNameA(HANDLE process, DWORD flags, LPSTR path, LPDWORD size);

#endif
