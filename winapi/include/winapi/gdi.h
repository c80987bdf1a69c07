// GDI: device contexts of windows, of the screen and in memory, bitmaps, and the copies between them.
#pragma once

#include "winapi/window.h"

#ifndef _WIN32

struct HDC__;
typedef HDC__* HDC;
struct HBITMAP__;
typedef HBITMAP__* HBITMAP;
typedef void* HGDIOBJ;

typedef struct tagBITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // negative: top-down rows
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER;

typedef struct tagRGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
} RGBQUAD;

typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
} BITMAPINFO, *LPBITMAPINFO;

#define BI_RGB 0u
#define DIB_RGB_COLORS 0u
#define SRCCOPY 0x00CC0020u
#define PW_CLIENTONLY 0x00000001u
#define PW_RENDERFULLCONTENT 0x00000002u

WINAPI_API HDC GetDC(HWND window);  // null: the whole screen
WINAPI_API int ReleaseDC(HWND window, HDC context);
WINAPI_API HDC CreateCompatibleDC(HDC context);
WINAPI_API HBITMAP CreateCompatibleBitmap(HDC context, int width, int height);
WINAPI_API HGDIOBJ SelectObject(HDC context, HGDIOBJ object);
WINAPI_API BOOL DeleteObject(HGDIOBJ object);
WINAPI_API BOOL DeleteDC(HDC context);
WINAPI_API BOOL PrintWindow(HWND window, HDC target, UINT flags);
WINAPI_API BOOL BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX,
                       int sourceY, DWORD rasterOperation);
WINAPI_API int GetDIBits(HDC context, HBITMAP bitmap, UINT firstLine, UINT lines, LPVOID bits,
                         LPBITMAPINFO info, UINT usage);

#endif
