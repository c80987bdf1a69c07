#include "media/bt601.h"

#include <cstddef>

namespace vistrel {

// Plain loops of independent pixels with no aliasing, so that the compiler vectorises them for the
// baseline instruction set.
void BgraLumaRow(const uint8_t* __restrict bgra, uint8_t* __restrict y, int32_t width) {
  for (int32_t x = 0; x < width; ++x) {
    const uint8_t* pixel = bgra + 4 * static_cast<ptrdiff_t>(x);
    y[x] = LumaOf(pixel[0], pixel[1], pixel[2]);
  }
}

void BgraChromaRow(const uint8_t* __restrict bgra, uint8_t* __restrict u, uint8_t* __restrict v,
                   int32_t width) {
  for (int32_t i = 0; i < (width + 1) / 2; ++i) {
    const uint8_t* pixel = bgra + 8 * static_cast<ptrdiff_t>(i);
    u[i] = BlueDifferenceOf(pixel[0], pixel[1], pixel[2]);
    v[i] = RedDifferenceOf(pixel[0], pixel[1], pixel[2]);
  }
}

void BgraChromaPairsRow(const uint8_t* __restrict bgra, uint8_t* __restrict uv, int32_t width) {
  for (int32_t i = 0; i < (width + 1) / 2; ++i) {
    const uint8_t* pixel = bgra + 8 * static_cast<ptrdiff_t>(i);
    uv[2 * i] = BlueDifferenceOf(pixel[0], pixel[1], pixel[2]);
    uv[2 * i + 1] = RedDifferenceOf(pixel[0], pixel[1], pixel[2]);
  }
}

}  // namespace vistrel
