// Threads that a handle waits for.
#pragma once

#include "winapi/process.h"
#include "winapi/window_types.h"

#ifndef _WIN32

typedef DWORD(WINAPI* LPTHREAD_START_ROUTINE)(LPVOID);

WINAPI_API HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize,
                               LPTHREAD_START_ROUTINE start, LPVOID param, DWORD flags,
                               LPDWORD threadId);

#endif
