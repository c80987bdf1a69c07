#include "screen_composer.h"

#include <algorithm>

namespace winapi_impl {
namespace {

// The part of rect (screen coordinates) that lies on the surface, in surface coordinates.
RECT OnSurface(const PixelSurface& surface, const RECT& rect) {
  return RECT{std::clamp(rect.left - surface.originX, LONG{0}, surface.width),
              std::clamp(rect.top - surface.originY, LONG{0}, surface.height),
              std::clamp(rect.right - surface.originX, LONG{0}, surface.width),
              std::clamp(rect.bottom - surface.originY, LONG{0}, surface.height)};
}

void Fill(const PixelSurface& surface, const RECT& rect, WinSimPixel colour) {
  RECT area = OnSurface(surface, rect);
  for (LONG row = area.top; row < area.bottom; ++row) {
    WinSimPixel* line = surface.pixels + static_cast<size_t>(row) * surface.stride;
    std::fill(line + area.left, line + std::max(area.left, area.right), colour);
  }
}

void DrawClient(const PixelSurface& surface, const WindowRecord& window) {
  RECT area = OnSurface(surface, window.clientRect);
  if (area.right <= area.left) return;
  LONG clientWidth = window.ClientWidth();
  // Where the first copied pixel lies in the window's own client pixels.
  LONG fromX = area.left + surface.originX - window.clientRect.left;
  LONG fromY = area.top + surface.originY - window.clientRect.top;
  for (LONG row = area.top; row < area.bottom; ++row) {
    const WinSimPixel* from =
        window.pixels.data() + static_cast<size_t>(fromY + row - area.top) * clientWidth + fromX;
    std::copy_n(from, area.right - area.left,
                surface.pixels + static_cast<size_t>(row) * surface.stride + area.left);
  }
}

bool Covers(const RECT& outer, const RECT& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
         outer.bottom >= inner.bottom;
}

// The frame and then the client area; a frame that the client area hides is not drawn.
void DrawWindow(const PixelSurface& surface, const WindowRecord& window) {
  if (!Covers(window.clientRect, window.windowRect)) {
    Fill(surface, window.windowRect, window.frameColour);
  }
  DrawClient(surface, window);
}

}  // namespace

void ComposeScreen(const Desktop& desktop, const PixelSurface& surface) {
  RECT whole{surface.originX, surface.originY, surface.originX + surface.width,
             surface.originY + surface.height};
  RECT screen{0, 0, desktop.screenWidth, desktop.screenHeight};
  if (!Covers(screen, whole)) Fill(surface, whole, 0);
  Fill(surface, screen, desktop.desktopColour);
  const Desktop::Windows& windows = desktop.ZOrder();
  for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
    if ((*window)->visible) DrawWindow(surface, **window);
  }
}

void RenderWindow(const WindowRecord& window, bool clientOnly, PixelSurface surface) {
  const RECT& drawn = clientOnly ? window.clientRect : window.windowRect;
  surface.originX = drawn.left;
  surface.originY = drawn.top;
  if (clientOnly) {
    DrawClient(surface, window);
  } else {
    DrawWindow(surface, window);
  }
}

}  // namespace winapi_impl
