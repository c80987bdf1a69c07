#include "media/bt601.h"

#include <cstddef>

namespace vistrel {

// A plain loop of independent pixels with no aliasing, so that the compiler vectorises it.
WITH_WIDE_VECTORS void BgraLumaRow(const uint8_t* __restrict bgra, uint8_t* __restrict y,
                                   int32_t width) {
  for (int32_t x = 0; x < width; ++x) {
    const uint8_t* pixel = bgra + 4 * static_cast<ptrdiff_t>(x);
    y[x] = LumaOf(pixel[0], pixel[1], pixel[2]);
  }
}

}  // namespace vistrel
