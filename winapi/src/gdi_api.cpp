// GDI over the simulated desktop: device contexts, bitmaps, PrintWindow, BitBlt from the composed
// screen and GetDIBits into 32-bit BI_RGB buffers.
#include <algorithm>
#include <cstring>

#include "desktop.h"
#include "gdi_objects.h"
#include "region.h"
#include "screen_composer.h"
#include "winapi/sim/gdi.h"

using winapi_impl::Desktop;
using winapi_impl::GdiBitmap;
using winapi_impl::GdiContext;
using winapi_impl::GdiObjects;
using winapi_impl::PixelSurface;

namespace {

// A bitmap larger than this is refused as Windows refuses one it has no memory for.
constexpr int64_t kMaxBitmapPixels = int64_t{1} << 28;

// The whole bitmap as a surface; what draws on it sets the origin.
PixelSurface Whole(GdiBitmap& bitmap) {
  // The surface borrows the bitmap's pixels, so the table's lock must be held for as long as it is
  // drawn on.
  return PixelSurface{
      bitmap.pixels.data(), bitmap.width, bitmap.height, static_cast<size_t>(bitmap.width), 0, 0};
}

}  // namespace

// The context holds no pixels: BitBlt uses its kind and window to compose the source at the time
// of the copy. A null window stands for the whole screen.
HDC GetDC(HWND window) {
  if (window && !IsWindow(window)) {
    return winapi_impl::Fail(ERROR_INVALID_WINDOW_HANDLE, HDC{nullptr});
  }
  GdiObjects& objects = GdiObjects::Instance();
  auto lock = objects.Lock();
  GdiContext context;
  context.kind = window ? GdiContext::Kind::Window : GdiContext::Kind::Screen;
  context.window = window;
  return objects.AddContext(context);
}

// The window must be the one given to GetDC, so a screen context is released with a null window. A
// memory context gives 0 here and goes through DeleteDC instead.
int ReleaseDC(HWND window, HDC context) {
  GdiObjects& objects = GdiObjects::Instance();
  auto lock = objects.Lock();
  GdiContext* found = objects.FindContext(context);
  if (!found || found->kind == GdiContext::Kind::Memory || found->window != window) return 0;
  objects.RemoveContext(context);
  return 1;
}

// A null context is accepted; any other must be in the table, though nothing is copied from it.
// Starting on the stock bitmap gives the first SelectObject a handle to return.
HDC CreateCompatibleDC(HDC context) {
  GdiObjects& objects = GdiObjects::Instance();
  auto lock = objects.Lock();
  if (context && !objects.FindContext(context)) {
    return winapi_impl::Fail(ERROR_INVALID_HANDLE, HDC{nullptr});
  }
  GdiContext memory;
  memory.kind = GdiContext::Kind::Memory;
  memory.selected = GdiObjects::StockBitmap();
  return objects.AddContext(memory);
}

HBITMAP CreateCompatibleBitmap(HDC context, int width, int height) {
  if (width <= 0 || height <= 0)
    return winapi_impl::Fail(ERROR_INVALID_PARAMETER, HBITMAP{nullptr});
  // The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass. 16384 x
  // 16384 is exactly the limit and is accepted.
  if (int64_t{width} * height > kMaxBitmapPixels) {
    return winapi_impl::Fail(ERROR_NOT_ENOUGH_MEMORY, HBITMAP{nullptr});
  }
  GdiObjects& objects = GdiObjects::Instance();
  auto lock = objects.Lock();
  if (!objects.FindContext(context))
    return winapi_impl::Fail(ERROR_INVALID_HANDLE, HBITMAP{nullptr});
  auto bitmap = std::make_unique<GdiBitmap>();
  bitmap->width = width;
  bitmap->height = height;
  bitmap->pixels.resize(static_cast<size_t>(width) * height);
  return objects.AddBitmap(std::move(bitmap));
}

// Swaps a memory context's bitmap and returns the old handle, which can be selected again later.
// GdiContext::selected and GdiBitmap::selectedInto mirror each other and must change under one
// lock, as DeleteObject reads the latter to tell whether a bitmap is in use.
HGDIOBJ SelectObject(HDC context, HGDIOBJ object) {
  GdiObjects& objects = GdiObjects::Instance();
  auto lock = objects.Lock();
  GdiContext* found = objects.FindContext(context);
  GdiBitmap* bitmap = objects.FindBitmap(object);
  bool stock = object == GdiObjects::StockBitmap();
  if (!found || found->kind != GdiContext::Kind::Memory || (!bitmap && !stock)) {
    return winapi_impl::Fail(ERROR_INVALID_HANDLE, HGDIOBJ{nullptr});
  }
  if (bitmap && bitmap->selectedInto && bitmap->selectedInto != context) return nullptr;
  HGDIOBJ previous = found->selected;
  // The old bitmap is detached before the new one is attached. If both are the same, the reverse
  // order would leave selectedInto null while the context still draws on it, and DeleteObject
  // would free it.
  if (GdiBitmap* old = objects.FindBitmap(previous)) old->selectedInto = nullptr;
  if (bitmap) bitmap->selectedInto = context;
  found->selected = object;
  return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
  if (object == GdiObjects::StockBitmap()) return TRUE;
  if (winapi_impl::TakeRegion(static_cast<HRGN>(object))) return TRUE;
  GdiObjects& objects = GdiObjects::Instance();
  auto lock = objects.Lock();
  GdiBitmap* bitmap = objects.FindBitmap(object);
  // A bitmap still selected into a context is not deleted: it would outlive the call.
  if (!bitmap || bitmap->selectedInto) return FALSE;
  objects.RemoveBitmap(object);
  return TRUE;
}

// The selected bitmap outlives the context and is only detached. Otherwise selectedInto would name
// a dead context, and the bitmap could be neither deleted nor selected elsewhere.
BOOL DeleteDC(HDC context) {
  GdiObjects& objects = GdiObjects::Instance();
  auto lock = objects.Lock();
  GdiContext* found = objects.FindContext(context);
  if (!found || found->kind != GdiContext::Kind::Memory) return FALSE;
  if (GdiBitmap* bitmap = objects.FindBitmap(found->selected)) bitmap->selectedInto = nullptr;
  objects.RemoveContext(context);
  return TRUE;
}

BOOL PrintWindow(HWND window, HDC target, UINT flags) {
  GdiObjects& objects = GdiObjects::Instance();
  auto lock = objects.Lock();
  GdiContext* context = objects.FindContext(target);
  if (!context || context->kind != GdiContext::Kind::Memory) {
    return winapi_impl::Fail(ERROR_INVALID_HANDLE, FALSE);
  }
  // The context's kind is already checked, so null means the stock bitmap is selected. Drawing is
  // then skipped, yet the callback still reports success.
  GdiBitmap* bitmap = objects.SelectedBitmap(target);
  return winapi_impl::WithWindow(window, FALSE, [&](winapi_impl::WindowRecord& record) {
    if (bitmap) winapi_impl::RenderWindow(record, (flags & PW_CLIENTONLY) != 0, Whole(*bitmap));
    return TRUE;
  });
}

BOOL BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
            DWORD rasterOperation) {
  if (rasterOperation != SRCCOPY) return winapi_impl::Fail(ERROR_CALL_NOT_IMPLEMENTED, FALSE);
  GdiObjects& objects = GdiObjects::Instance();
  auto lock = objects.Lock();
  GdiContext* from = objects.FindContext(source);
  GdiBitmap* bitmap = objects.SelectedBitmap(target);
  if (!from || !bitmap) return winapi_impl::Fail(ERROR_INVALID_HANDLE, FALSE);
  if (from->kind == GdiContext::Kind::Memory) {
    return winapi_impl::Fail(ERROR_CALL_NOT_IMPLEMENTED, FALSE);
  }
  // The destination rectangle clipped to the bitmap.
  LONG left = std::clamp<LONG>(x, 0, bitmap->width);
  LONG top = std::clamp<LONG>(y, 0, bitmap->height);
  // Widening x first keeps the sum from overflowing, and a negative width counts as 0. With left
  // as the lower bound, a rectangle outside the bitmap becomes empty: x = 700 and width = 100 on a
  // 640-wide bitmap give left = right = 640.
  LONG right = std::clamp<LONG>(int64_t{x} + std::max(width, 0), left, bitmap->width);
  LONG bottom = std::clamp<LONG>(int64_t{y} + std::max(height, 0), top, bitmap->height);
  Desktop& desktop = Desktop::Instance();
  auto desktopLock = desktop.Lock();
  // Clipping at the left or top moves the source by the same amount: with x = -10 and sourceX =
  // 100, left is 0 and originX is 110.
  LONG originX = sourceX + (left - x);
  LONG originY = sourceY + (top - y);
  if (from->kind == GdiContext::Kind::Window) {
    // A window's context shows the screen where its client area lies.
    const winapi_impl::WindowRecord* window = desktop.Find(from->window);
    // The context keeps just the handle, so the window may be gone since GetDC. Reading clientRect
    // now also makes the copy follow a window that has moved.
    if (!window) return winapi_impl::Fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    originX += window->clientRect.left;
    originY += window->clientRect.top;
  }
  // The surface begins at the first clipped pixel but steps by the full bitmap width, so pixels
  // beside the rectangle are skipped.
  PixelSurface surface{bitmap->pixels.data() + static_cast<size_t>(top) * bitmap->width + left,
                       right - left,
                       bottom - top,
                       static_cast<size_t>(bitmap->width),
                       originX,
                       originY};
  winapi_impl::ComposeScreen(desktop, surface);
  return TRUE;
}

int GetDIBits(HDC context, HBITMAP bitmapHandle, UINT firstLine, UINT lines, LPVOID bits,
              LPBITMAPINFO info, UINT usage) {
  GdiObjects& objects = GdiObjects::Instance();
  auto lock = objects.Lock();
  GdiBitmap* bitmap = objects.FindBitmap(bitmapHandle);
  if (!objects.FindContext(context) || !bitmap || !info || usage != DIB_RGB_COLORS ||
      info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) {
    return winapi_impl::Fail(ERROR_INVALID_PARAMETER, 0);
  }
  BITMAPINFOHEADER& header = info->bmiHeader;
  if (!bits) {
    // Asked for the format only.
    header.biWidth = bitmap->width;
    header.biHeight = bitmap->height;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(bitmap->pixels.size() * sizeof(WinSimPixel));
    return 1;
  }
  // Only the layout the callers use: 32-bit BI_RGB rows as wide as the bitmap.
  if (header.biBitCount != 32 || header.biCompression != BI_RGB ||
      header.biWidth != bitmap->width || header.biHeight == 0) {
    return winapi_impl::Fail(ERROR_INVALID_PARAMETER, 0);
  }
  bool topDown = header.biHeight < 0;
  int64_t rows = std::min<int64_t>(bitmap->height,
                                   topDown ? -int64_t{header.biHeight} : int64_t{header.biHeight});
  int64_t copied = std::clamp<int64_t>(rows - firstLine, 0, lines);
  auto* out = static_cast<WinSimPixel*>(bits);
  for (int64_t line = 0; line < copied; ++line) {
    // Bottom-up buffers count lines from the bottom row.
    int64_t row = topDown ? firstLine + line : bitmap->height - 1 - (firstLine + line);
    std::memcpy(out + line * bitmap->width, bitmap->pixels.data() + row * bitmap->width,
                static_cast<size_t>(bitmap->width) * sizeof(WinSimPixel));
  }
  return static_cast<int>(copied);
}

// Counts contexts and bitmaps still in the table; pairing each creation with its deletion brings
// the number back.
LONG WinSim_GdiObjectCount(void) {
  GdiObjects& objects = GdiObjects::Instance();
  auto lock = objects.Lock();
  return objects.Count();
}
