// BGRA to NV12 in BT.601 limited range, integer arithmetic only.
#pragma once

#include <cstdint>

#include "media/bgra_rows.h"

namespace vistrel {

// Converts the top-left width x height pixels of a BGRA image (4 bytes a pixel: blue, green, red,
// ignored) into NV12 whose Y plane has planeHeight rows of dstStride bytes, followed at once by the
// interleaved U/V plane. Chroma comes from the top-left pixel of each 2 x 2 block. Bytes of a row
// beyond the width are left as they were. Runs the fastest rows the processor has.
void BgraToNv12(const uint8_t* bgra, int32_t srcStride, uint8_t* nv12, int32_t dstStride,
                int32_t width, int32_t height, int32_t planeHeight);

// The same with the given rows.
void BgraToNv12(const BgraRows& rows, const uint8_t* bgra, int32_t srcStride, uint8_t* nv12,
                int32_t dstStride, int32_t width, int32_t height, int32_t planeHeight);

}  // namespace vistrel
