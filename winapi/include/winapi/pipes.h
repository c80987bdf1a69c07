// Client side of named pipes.
#pragma once

#include "winapi/io.h"

#ifndef _WIN32

#define PIPE_WAIT 0x00000000u
#define PIPE_NOWAIT 0x00000001u
#define PIPE_READMODE_BYTE 0x00000000u
#define PIPE_READMODE_MESSAGE 0x00000002u

#define NMPWAIT_USE_DEFAULT_WAIT 0x00000000u
#define NMPWAIT_WAIT_FOREVER 0xFFFFFFFFu

#define ERROR_SEM_TIMEOUT 121L
#define ERROR_PIPE_BUSY 231L

WINAPI_API BOOL WaitNamedPipeW(LPCWSTR namedPipeName, DWORD timeout);
WINAPI_API BOOL SetNamedPipeHandleState(HANDLE namedPipe, LPDWORD mode, LPDWORD maxCollectionCount,
                                        LPDWORD collectDataTimeout);

#endif
