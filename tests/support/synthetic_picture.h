// An I420 picture that changes every frame: a diagonal ramp sliding one pixel a frame with a
// little noise, so that encoders produce real frames and no two are alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class SyntheticPicture {
 public:
  SyntheticPicture(int width, int height)
      : width_(width), height_(height), planes_(size_t(width) * height * 3 / 2) {}

  void Paint(int frame) {
    uint32_t noise = 0x9E3779B9u * uint32_t(frame + 1);
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        planes_[size_t(y) * width_ + x] = uint8_t((x + y + frame) * 2 + (noise & 7));
      }
    }
    for (size_t i = lumaSize(); i < planes_.size(); ++i)
      planes_[i] = uint8_t(128 + (i + frame) % 32);
  }

  int width() const { return width_; }
  int height() const { return height_; }
  uint8_t* y() { return planes_.data(); }
  uint8_t* u() { return planes_.data() + lumaSize(); }
  uint8_t* v() { return u() + lumaSize() / 4; }

 private:
  size_t lumaSize() const { return size_t(width_) * height_; }

  int width_, height_;
  std::vector<uint8_t> planes_;
};
