// Handles and message parameters of the window-management services, beside the window model's own.
#pragma once

#include "winapi/window.h"

#ifndef _WIN32

#define WINAPI

struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
struct HMENU__;
typedef HMENU__* HMENU;
struct HICON__;
typedef HICON__* HICON;
typedef HICON HCURSOR;
struct HBRUSH__;
typedef HBRUSH__* HBRUSH;
struct HRGN__;
typedef HRGN__* HRGN;
struct HMONITOR__;
typedef HMONITOR__* HMONITOR;
typedef WORD ATOM;
typedef const RECT* LPCRECT;

#define MAKEINTRESOURCEW(id) \
  (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(id))))
#define LOWORD(value) (static_cast<WORD>(static_cast<DWORD_PTR>(value) & 0xFFFF))
#define HIWORD(value) (static_cast<WORD>((static_cast<DWORD_PTR>(value) >> 16) & 0xFFFF))
#define MAKELPARAM(low, high)                                       \
  (static_cast<LPARAM>(static_cast<DWORD>(static_cast<WORD>(low)) | \
                       (static_cast<DWORD>(static_cast<WORD>(high)) << 16)))

#endif
