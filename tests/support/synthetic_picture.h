// An I420 picture that changes every frame: a diagonal ramp sliding one pixel a frame with a
// little noise, so that encoders produce real frames and no two are alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class SyntheticPicture {
 public:
  SyntheticPicture(int width, int height)
      : width(width), height(height), planes(size_t(width) * height * 3 / 2) {}

  void Paint(int frame) {
    uint32_t noise = 0x9E3779B9u * uint32_t(frame + 1);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        planes[size_t(y) * width + x] = uint8_t((x + y + frame) * 2 + (noise & 7));
      }
    }
    for (size_t i = LumaSize(); i < planes.size(); ++i) planes[i] = uint8_t(128 + (i + frame) % 32);
  }

  int Width() const { return width; }
  int Height() const { return height; }
  uint8_t* Y() { return planes.data(); }
  uint8_t* U() { return planes.data() + LumaSize(); }
  uint8_t* V() { return U() + LumaSize() / 4; }

 private:
  size_t LumaSize() const { return size_t(width) * height; }

  int width, height;
  std::vector<uint8_t> planes;
};
