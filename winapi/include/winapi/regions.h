// GDI regions: rectangles combined into shapes, as window regions use them; DeleteObject, in
// gdi.h, deletes them.
#pragma once

#include "winapi/gdi.h"
#include "winapi/window_types.h"

#ifndef _WIN32

#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3

#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5

WINAPI_API HRGN CreateRectRgn(int left, int top, int right, int bottom);
WINAPI_API int CombineRgn(HRGN destination, HRGN first, HRGN second, int mode);
WINAPI_API int OffsetRgn(HRGN region, int dx, int dy);
WINAPI_API int GetRgnBox(HRGN region, LPRECT box);
WINAPI_API BOOL PtInRegion(HRGN region, int x, int y);

#endif
