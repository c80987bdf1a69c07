// Code-page conversion of narrow text to wide text.
#pragma once

#include "winapi/base.h"

#ifndef _WIN32

#define CP_UTF8 65001u

typedef const CHAR* LPCCH;

// UTF-8 to wide text. wchar_t holds one code point here, as L"" literals do on this system, so the
// counts are code points; each ill-formed sequence becomes U+FFFD. A length of -1 takes the text up
// to and including its terminating zero; a wide capacity of 0 asks for the length only.
WINAPI_API int MultiByteToWideChar(UINT codePage, DWORD flags, LPCCH text, int length, LPWSTR wide,
                                   int wideCapacity);

#endif
