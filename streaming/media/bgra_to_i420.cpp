#include "bgra_to_i420.h"

#include <cstddef>

#include "media/bt601.h"

namespace vistrel {
namespace {

// A plain loop over one row, with no branch and no aliasing, so that the compiler vectorises it.
WITH_WIDE_VECTORS void ChromaRow(const uint8_t* __restrict bgra, uint8_t* __restrict u,
                                 uint8_t* __restrict v, int32_t chromaWidth) {
  for (int32_t i = 0; i < chromaWidth; ++i) {
    const uint8_t* pixel = bgra + 8 * static_cast<ptrdiff_t>(i);
    u[i] = BlueDifferenceOf(pixel[0], pixel[1], pixel[2]);
    v[i] = RedDifferenceOf(pixel[0], pixel[1], pixel[2]);
  }
}

}  // namespace

void BgraToI420(const uint8_t* bgra, int32_t srcStride, uint8_t* yPlane, int32_t yStride,
                uint8_t* uPlane, int32_t uStride, uint8_t* vPlane, int32_t vStride, int32_t width,
                int32_t height) {
  const int32_t chromaWidth = (width + 1) / 2;
  for (int32_t row = 0; row < height; ++row) {
    const uint8_t* source = bgra + static_cast<ptrdiff_t>(row) * srcStride;
    BgraLumaRow(source, yPlane + static_cast<ptrdiff_t>(row) * yStride, width);
    if (row % 2 == 0) {
      const ptrdiff_t chromaRow = row / 2;
      ChromaRow(source, uPlane + chromaRow * uStride, vPlane + chromaRow * vStride, chromaWidth);
    }
  }
}

}  // namespace vistrel
