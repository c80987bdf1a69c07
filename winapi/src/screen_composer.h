// Drawing the simulated windows onto a pixel surface: the screen as BitBlt sees it, or one window
// as PrintWindow renders it. Both require the desktop's lock.
#pragma once

#include "desktop.h"

namespace winapi_impl {

// width x height pixels, rows stride pixels apart, showing the screen from (originX, originY) on.
struct PixelSurface {
  WinSimPixel* pixels;
  LONG width;
  LONG height;
  size_t stride;
  LONG originX;
  LONG originY;
};

// The desktop colour inside the primary screen, 0 outside it, then the visible windows bottom to
// top, each its frame colour with its client pixels over it.
void ComposeScreen(const Desktop& desktop, const PixelSurface& surface);
// The window alone, whatever covers it: its client pixels, or with clientOnly false its frame too,
// the surface's origin at the top-left of what is drawn.
void RenderWindow(const WindowRecord& window, bool clientOnly, PixelSurface surface);

}  // namespace winapi_impl
