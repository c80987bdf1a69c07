#include "media/bgra_to_nv12.h"

#include <cstddef>

#include "media/bt601.h"

namespace vistrel {
namespace {

// One row of chroma from the even pixels of an even row; the last column of an odd width starts a
// block of its own.
WITH_WIDE_VECTORS void ChromaRow(const uint8_t* __restrict bgra, uint8_t* __restrict uv,
                                 int32_t width) {
  const int32_t blocks = (width + 1) / 2;
  for (int32_t i = 0; i < blocks; ++i) {
    const uint8_t* pixel = bgra + 8 * static_cast<ptrdiff_t>(i);
    uv[2 * i] = BlueDifferenceOf(pixel[0], pixel[1], pixel[2]);
    uv[2 * i + 1] = RedDifferenceOf(pixel[0], pixel[1], pixel[2]);
  }
}

}  // namespace

void BgraToNv12(const uint8_t* bgra, int32_t srcStride, uint8_t* nv12, int32_t dstStride,
                int32_t width, int32_t height, int32_t planeHeight) {
  uint8_t* uvPlane = nv12 + static_cast<ptrdiff_t>(dstStride) * planeHeight;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = bgra + static_cast<ptrdiff_t>(y) * srcStride;
    BgraLumaRow(row, nv12 + static_cast<ptrdiff_t>(y) * dstStride, width);
    if ((y & 1) == 0) ChromaRow(row, uvPlane + static_cast<ptrdiff_t>(y / 2) * dstStride, width);
  }
}

}  // namespace vistrel
