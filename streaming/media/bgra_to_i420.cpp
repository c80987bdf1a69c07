/*
 * Walks the picture row by row and leaves the pixel arithmetic to the row functions it is given;
 * the shorter overload passes the set from BestBgraRows.
 */
#include "bgra_to_i420.h"

#include <cstddef>

namespace vistrel {

void BgraToI420(const BgraRows& rows, const uint8_t* bgra, int32_t srcStride, uint8_t* yPlane,
                int32_t yStride, uint8_t* uPlane, int32_t uStride, uint8_t* vPlane, int32_t vStride,
                int32_t width, int32_t height) {
  for (int32_t row = 0; row < height; ++row) {
    const uint8_t* source = bgra + static_cast<ptrdiff_t>(row) * srcStride;
    rows.luma(source, yPlane + static_cast<ptrdiff_t>(row) * yStride, width);
    if (row % 2 == 0) {
      // Five rows give chroma rows 0, 1 and 2, from source rows 0, 2 and 4, so the chroma planes
      // need (height + 1) / 2 rows.
      const ptrdiff_t chromaRow = row / 2;
      rows.chroma(source, uPlane + chromaRow * uStride, vPlane + chromaRow * vStride, width);
    }
  }
}

void BgraToI420(const uint8_t* bgra, int32_t srcStride, uint8_t* yPlane, int32_t yStride,
                uint8_t* uPlane, int32_t uStride, uint8_t* vPlane, int32_t vStride, int32_t width,
                int32_t height) {
  BgraToI420(BestBgraRows(), bgra, srcStride, yPlane, yStride, uPlane, uStride, vPlane, vStride,
             width, height);
}

}  // namespace vistrel
