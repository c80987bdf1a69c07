/*
 * Drives the row functions over a picture, with luma and interleaved chroma going into one buffer.
 */
#include "media/bgra_to_nv12.h"

#include <cstddef>

namespace vistrel {

void BgraToNv12(const BgraRows& rows, const uint8_t* bgra, int32_t srcStride, uint8_t* nv12,
                int32_t dstStride, int32_t width, int32_t height, int32_t planeHeight) {
  // Must be at least height rows down, or luma would overwrite chroma. With a stride of 1920 and a
  // planeHeight of 1088 chroma starts at byte 2088960, even for 1080 rows of picture.
  uint8_t* uvPlane = nv12 + static_cast<ptrdiff_t>(dstStride) * planeHeight;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = bgra + static_cast<ptrdiff_t>(y) * srcStride;
    rows.luma(row, nv12 + static_cast<ptrdiff_t>(y) * dstStride, width);
    if ((y & 1) == 0) {
      rows.chromaPairs(row, uvPlane + static_cast<ptrdiff_t>(y / 2) * dstStride, width);
    }
  }
}

void BgraToNv12(const uint8_t* bgra, int32_t srcStride, uint8_t* nv12, int32_t dstStride,
                int32_t width, int32_t height, int32_t planeHeight) {
  BgraToNv12(BestBgraRows(), bgra, srcStride, nv12, dstStride, width, height, planeHeight);
}

}  // namespace vistrel
