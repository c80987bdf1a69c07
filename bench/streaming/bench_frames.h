// Deterministic BGRA test pictures for the streaming benchmarks.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

// A soft diagonal gradient with noise, shifted by `phase` pixels so that consecutive frames move.
inline std::vector<uint8_t> BenchFrame(int width, int height, int phase = 0) {
  std::vector<uint8_t> bgra(static_cast<size_t>(width) * height * 4);
  std::minstd_rand noise(7 + phase);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* pixel = &bgra[(static_cast<size_t>(y) * width + x) * 4];
      const int n = static_cast<int>(noise() % 24);
      pixel[0] = static_cast<uint8_t>((x + phase) * 255 / width);
      pixel[1] = static_cast<uint8_t>((y + 2 * phase) * 255 / height);
      pixel[2] = static_cast<uint8_t>(((x + y + phase) / 4 + n) & 0xff);
      pixel[3] = 0xff;
    }
  }
  return bgra;
}
