// A picture in the layout the simulated desktop and VSL_PushFrame both take: 32-bit pixels
// 0x00RRGGBB (in memory blue, green, red, a fourth byte), rows top-down, no padding.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace demo_host {

using Colour = uint32_t;

struct Box {
  int x = 0, y = 0, w = 0, h = 0;
  bool Contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

class Canvas {
 public:
  Canvas(int width, int height);

  int Width() const { return width; }
  int Height() const { return height; }
  const uint32_t* Pixels() const { return pixels.data(); }
  int StrideBytes() const { return width * 4; }

  // Drawing is clipped to the canvas and to the clip box.
  void SetClip(const Box& box);
  void ClearClip() { SetClip({0, 0, width, height}); }

  void Fill(const Box& box, Colour colour);
  void Outline(const Box& box, Colour colour);
  void Line(int x0, int y0, int x1, int y1, Colour colour);
  void Circle(int cx, int cy, int radius, Colour colour);
  void Disc(int cx, int cy, int radius, Colour colour);
  // Text in the 5 x 7 font, each font pixel scale x scale; returns the x just past the text.
  int Text(int x, int y, std::string_view text, Colour colour, int scale = 1);
  static int TextWidth(std::string_view text, int scale = 1);

 private:
  void Put(int x, int y, Colour colour) {
    if (clip.Contains(x, y)) pixels[static_cast<size_t>(y) * width + x] = colour;
  }

  int width;
  int height;
  Box clip;
  std::vector<uint32_t> pixels;
};

}  // namespace demo_host
