// BGRA to planar I420, BT.601 limited range in integer arithmetic.
#pragma once

#include <cstdint>

#include "media/bgra_rows.h"

namespace vistrel {

// Luma from every pixel; chroma from the top-left pixel of each 2 x 2 block (no averaging), so an odd
// last column or row takes its chroma from the last pixel column or row. Runs the fastest rows the
// processor has.
void BgraToI420(const uint8_t* bgra, int32_t srcStride, uint8_t* yPlane, int32_t yStride,
                uint8_t* uPlane, int32_t uStride, uint8_t* vPlane, int32_t vStride, int32_t width,
                int32_t height);

// The same with the given rows.
void BgraToI420(const BgraRows& rows, const uint8_t* bgra, int32_t srcStride, uint8_t* yPlane,
                int32_t yStride, uint8_t* uPlane, int32_t uStride, uint8_t* vPlane, int32_t vStride,
                int32_t width, int32_t height);

}  // namespace vistrel
