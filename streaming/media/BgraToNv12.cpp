#include "media/BgraToNv12.h"

#include <algorithm>
#include <cstddef>

namespace vistrel {
namespace {

// The sums fit 16 bits (luma 0..56228 unsigned, chroma -28432..28688 signed), which lets the
// compiler work on eight or sixteen pixels a vector. The clamps never change a value of these
// formulas for 8-bit input; they keep the ranges explicit.
inline uint8_t LumaOf(uint16_t b, uint16_t g, uint16_t r) {
  const uint16_t sum = static_cast<uint16_t>(66 * r + 129 * g + 25 * b + 128);
  return static_cast<uint8_t>(std::clamp<uint16_t>((sum >> 8) + 16, 16, 235));
}

// Right shifts of negative values are arithmetic (rounding toward minus infinity), as C++20 defines.
inline uint8_t BlueDifferenceOf(int16_t b, int16_t g, int16_t r) {
  const int16_t sum = static_cast<int16_t>(-38 * r - 74 * g + 112 * b + 128);
  return static_cast<uint8_t>(std::clamp<int16_t>((sum >> 8) + 128, 16, 240));
}

inline uint8_t RedDifferenceOf(int16_t b, int16_t g, int16_t r) {
  const int16_t sum = static_cast<int16_t>(112 * r - 94 * g - 18 * b + 128);
  return static_cast<uint8_t>(std::clamp<int16_t>((sum >> 8) + 128, 16, 240));
}

// The row loops are built twice where the compiler can: for AVX2, chosen at load time on processors
// that have it, and for the baseline instruction set. Not under the thread sanitizer, whose runtime is
// not up yet when the loader runs the choosing function.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(_WIN32) && !defined(__SANITIZE_THREAD__)
#define WITH_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define WITH_WIDE_VECTORS
#endif

// One row of luma; a loop of independent pixels, so the compiler vectorises it.
WITH_WIDE_VECTORS void LumaRow(const uint8_t* __restrict bgra, uint8_t* __restrict y, int32_t width) {
  for (int32_t x = 0; x < width; ++x) {
    const uint8_t* pixel = bgra + 4 * static_cast<ptrdiff_t>(x);
    y[x] = LumaOf(pixel[0], pixel[1], pixel[2]);
  }
}

// One row of chroma from the even pixels of an even row.
WITH_WIDE_VECTORS void ChromaRow(const uint8_t* __restrict bgra, uint8_t* __restrict uv, int32_t width) {
  const int32_t pairs = width / 2;
  for (int32_t i = 0; i < pairs; ++i) {
    const uint8_t* pixel = bgra + 8 * static_cast<ptrdiff_t>(i);
    uv[2 * i] = BlueDifferenceOf(pixel[0], pixel[1], pixel[2]);
    uv[2 * i + 1] = RedDifferenceOf(pixel[0], pixel[1], pixel[2]);
  }
  if (width & 1) {  // the last column of an odd width starts a block of its own
    const uint8_t* pixel = bgra + 8 * static_cast<ptrdiff_t>(pairs);
    uv[2 * pairs] = BlueDifferenceOf(pixel[0], pixel[1], pixel[2]);
    uv[2 * pairs + 1] = RedDifferenceOf(pixel[0], pixel[1], pixel[2]);
  }
}

}  // namespace

void BgraToNv12(const uint8_t* bgra, int32_t srcStride, uint8_t* nv12, int32_t dstStride, int32_t width,
                int32_t height, int32_t planeHeight) {
  uint8_t* uvPlane = nv12 + static_cast<ptrdiff_t>(dstStride) * planeHeight;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = bgra + static_cast<ptrdiff_t>(y) * srcStride;
    LumaRow(row, nv12 + static_cast<ptrdiff_t>(y) * dstStride, width);
    if ((y & 1) == 0) ChromaRow(row, uvPlane + static_cast<ptrdiff_t>(y / 2) * dstStride, width);
  }
}

}  // namespace vistrel
