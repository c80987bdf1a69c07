// Loaded modules: which one holds an address, and a module's exports looked up by name.
#pragma once

#include "winapi/window_types.h"

#ifndef _WIN32

#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x00000001u
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002u
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004u

#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L

typedef LONG_PTR(WINAPI* FARPROC)(void);

WINAPI_API HMODULE GetModuleHandleW(LPCWSTR name);
WINAPI_API BOOL GetModuleHandleExW(DWORD flags, LPCWSTR name, HMODULE* module);
WINAPI_API FARPROC GetProcAddress(HMODULE module, LPCSTR name);

#endif
