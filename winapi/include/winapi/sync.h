// Events and waits.
#pragma once

#include "winapi/base.h"

#ifndef _WIN32

#define WAIT_OBJECT_0 0x00000000u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu

WINAPI_API HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset,
                               BOOL initialState, LPCWSTR name);
WINAPI_API BOOL SetEvent(HANDLE event);
WINAPI_API BOOL ResetEvent(HANDLE event);
WINAPI_API DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);

#endif
