#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "bitmap_font.h"

namespace demo_host {

Canvas::Canvas(int width, int height)
    : width(std::max(width, 1)),
      height(std::max(height, 1)),
      clip{0, 0, this->width, this->height},
      pixels(static_cast<size_t>(this->width) * this->height, 0) {}

void Canvas::SetClip(const Box& box) {
  const int left = std::clamp(box.x, 0, width), top = std::clamp(box.y, 0, height);
  const int right = std::clamp(box.x + box.w, left, width);
  const int bottom = std::clamp(box.y + box.h, top, height);
  clip = {left, top, right - left, bottom - top};
}

void Canvas::Fill(const Box& box, Colour colour) {
  const int left = std::max(box.x, clip.x), top = std::max(box.y, clip.y);
  const int right = std::min(box.x + box.w, clip.x + clip.w);
  const int bottom = std::min(box.y + box.h, clip.y + clip.h);
  for (int y = top; y < bottom; ++y) {
    uint32_t* row = pixels.data() + static_cast<size_t>(y) * width;
    std::fill(row + left, row + std::max(left, right), colour);
  }
}

void Canvas::Outline(const Box& box, Colour colour) {
  Fill({box.x, box.y, box.w, 1}, colour);
  Fill({box.x, box.y + box.h - 1, box.w, 1}, colour);
  Fill({box.x, box.y, 1, box.h}, colour);
  Fill({box.x + box.w - 1, box.y, 1, box.h}, colour);
}

// Bresenham; both ends drawn.
void Canvas::Line(int x0, int y0, int x1, int y1, Colour colour) {
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    Put(x0, y0, colour);
    if (x0 == x1 && y0 == y1) return;
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x0 += sx;
    }
    if (twice <= dx) {
      error += dx;
      y0 += sy;
    }
  }
}

// Midpoint circle, the outline only.
void Canvas::Circle(int cx, int cy, int radius, Colour colour) {
  int x = radius, y = 0, error = 1 - radius;
  while (x >= y) {
    const int points[8][2] = {{x, y},   {y, x},   {-y, x}, {-x, y},
                              {-x, -y}, {-y, -x}, {y, -x}, {x, -y}};
    for (const auto& point : points) Put(cx + point[0], cy + point[1], colour);
    ++y;
    if (error < 0) {
      error += 2 * y + 1;
    } else {
      --x;
      error += 2 * (y - x) + 1;
    }
  }
}

void Canvas::Disc(int cx, int cy, int radius, Colour colour) {
  for (int dy = -radius; dy <= radius; ++dy) {
    const int half = static_cast<int>(std::sqrt(static_cast<double>(radius * radius - dy * dy)));
    Fill({cx - half, cy + dy, 2 * half + 1, 1}, colour);
  }
}

int Canvas::Text(int x, int y, std::string_view text, Colour colour, int scale) {
  for (const char c : text) {
    const GlyphRows& rows = GlyphFor(c);
    for (int row = 0; row < GlyphHeight; ++row) {
      for (int column = 0; column < GlyphWidth; ++column) {
        if ((rows[row] >> (GlyphWidth - 1 - column)) & 1)
          Fill({x + column * scale, y + row * scale, scale, scale}, colour);
      }
    }
    x += (GlyphWidth + 1) * scale;
  }
  return x;
}

int Canvas::TextWidth(std::string_view text, int scale) {
  return static_cast<int>(text.size()) * (GlyphWidth + 1) * scale;
}

}  // namespace demo_host
