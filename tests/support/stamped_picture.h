// A BGRA picture for pushed-frame tests and benchmarks: a background that moves every frame, four
// patches of fixed colour, and a row of black or white blocks along the top that carries a frame
// counter and a time in milliseconds, big enough to survive any codec.
//
// Layout, for a frame of w x h: block i (0..39) spans x = i * w / 40 .. (i + 1) * w / 40 and
// y = 0 .. h / 16; blocks 0..15 hold the counter's bits (most significant first), blocks 16..39
// the time's low 24 bits. Patch k (0..3) is the square of side h / 6 centred at
// ((2k + 1) * w / 8, h / 2), coloured Patches[k].
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class StampedPicture {
 public:
  struct Colour {
    uint8_t r, g, b;
  };
  static constexpr Colour Patches[4] = {
      {220, 40, 40}, {40, 200, 60}, {40, 60, 220}, {240, 240, 240}};
  static constexpr int Blocks = 40;
  static constexpr int CounterBits = 16;
  static constexpr int TimeBits = 24;

  // stride: bytes a row, at least width x 4.
  StampedPicture(int width, int height, int stride)
      : width(width), height(height), stride(stride), pixels(size_t(stride) * height) {}

  // Frame counter's background, which moves from frame to frame, and the patches. The strip of
  // blocks is left to Stamp, which covers it whole.
  void Paint(uint32_t counter) {
    for (int y = 0; y < height; ++y) {
      uint8_t* row = pixels.data() + size_t(y) * stride;
      for (int x = 0; x < width; ++x) {
        row[4 * x + 0] = uint8_t((x + 3 * counter) / 4);
        row[4 * x + 1] = uint8_t((y + 2 * counter) / 4);
        row[4 * x + 2] = uint8_t((x + y) / 8);
        row[4 * x + 3] = 255;
      }
    }
    const int side = height / 6;
    for (int k = 0; k < 4; ++k) {
      const int cx = (2 * k + 1) * width / 8;
      Fill(cx - side / 2, height / 2 - side / 2, side, side, Patches[k]);
    }
  }

  // The blocks, last, so that the time they carry is that of the push that follows.
  void Stamp(uint32_t counter, uint32_t timeMs) {
    const uint64_t bits = uint64_t(counter & 0xFFFF) << TimeBits | (timeMs & 0xFFFFFF);
    for (int i = 0; i < Blocks; ++i) {
      const bool set = (bits >> (Blocks - 1 - i)) & 1;
      const uint8_t level = set ? 255 : 0;
      Fill(i * width / Blocks, 0, (i + 1) * width / Blocks - i * width / Blocks, height / 16,
           {level, level, level});
    }
  }

  const uint8_t* Data() const { return pixels.data(); }
  int Width() const { return width; }
  int Height() const { return height; }
  int Stride() const { return stride; }

 private:
  void Fill(int x0, int y0, int w, int h, Colour colour) {
    for (int y = y0; y < y0 + h; ++y) {
      uint8_t* row = pixels.data() + size_t(y) * stride;
      for (int x = x0; x < x0 + w; ++x) {
        row[4 * x + 0] = colour.b;
        row[4 * x + 1] = colour.g;
        row[4 * x + 2] = colour.r;
      }
    }
  }

  int width, height, stride;
  std::vector<uint8_t> pixels;
};
