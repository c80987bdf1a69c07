// The BGRA converters' colour formulas, evaluated one pixel at a time in plain int, and random
// pictures to hold them against.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace vistrel::test {

struct Yuv {
  uint8_t y, u, v;
};

inline Yuv Bt601Reference(const uint8_t* bgra) {
  const int b = bgra[0], g = bgra[1], r = bgra[2];
  return {
      static_cast<uint8_t>(std::clamp(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16, 16, 235)),
      static_cast<uint8_t>(std::clamp(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128, 16, 240)),
      static_cast<uint8_t>(std::clamp(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128, 16, 240))};
}

// Random bytes, rows stride bytes apart; the last row ends at its last pixel, so that a read past
// the picture leaves the buffer.
inline std::vector<uint8_t> RandomBgra(int width, int height, int stride, unsigned seed) {
  std::vector<uint8_t> bgra(static_cast<size_t>(stride) * (height - 1) + 4 * width);
  std::minstd_rand random(seed);
  for (uint8_t& byte : bgra) byte = static_cast<uint8_t>(random());
  return bgra;
}

// Picture sizes for the SIMD rows: below one vector, at one, just past one, several with every
// length of tail, odd and even, and one padding of the source rows each.
struct RowSizeCase {
  int width, height, srcPadding;
};

inline const RowSizeCase kRowSizes[] = {
    {1, 1, 0},  {5, 3, 4},  {15, 2, 0}, {16, 3, 8},  {17, 5, 0},  {31, 3, 12},
    {32, 2, 0}, {33, 5, 4}, {63, 4, 0}, {64, 3, 20}, {77, 64, 0}, {130, 7, 36},
};

}  // namespace vistrel::test
