#include "BgraToI420.h"

#include <algorithm>
#include <cstddef>

namespace vistrel {
namespace {

// Plain loops over one row each, with no branch and no aliasing, so that the compiler vectorises
// them. The sums fit 16 bits (luma 0..56228 unsigned, chroma -28432..28688 signed), which lets it
// work on eight or sixteen pixels a vector; the clamps are kept although these ranges never reach them.
void LumaRow(const uint8_t* __restrict bgra, uint8_t* __restrict y, int32_t width) {
  for (int32_t x = 0; x < width; ++x) {
    const uint16_t b = bgra[4 * x], g = bgra[4 * x + 1], r = bgra[4 * x + 2];
    const uint16_t sum = static_cast<uint16_t>(66 * r + 129 * g + 25 * b + 128);
    y[x] = static_cast<uint8_t>(std::clamp<uint16_t>((sum >> 8) + 16, 16, 235));
  }
}

void ChromaRow(const uint8_t* __restrict bgra, uint8_t* __restrict u, uint8_t* __restrict v,
               int32_t chromaWidth) {
  for (int32_t i = 0; i < chromaWidth; ++i) {
    const int16_t b = bgra[8 * i], g = bgra[8 * i + 1], r = bgra[8 * i + 2];
    const int16_t uSum = static_cast<int16_t>(-38 * r - 74 * g + 112 * b + 128);
    const int16_t vSum = static_cast<int16_t>(112 * r - 94 * g - 18 * b + 128);
    u[i] = static_cast<uint8_t>(std::clamp<int16_t>((uSum >> 8) + 128, 16, 240));
    v[i] = static_cast<uint8_t>(std::clamp<int16_t>((vSum >> 8) + 128, 16, 240));
  }
}

}  // namespace

void BgraToI420(const uint8_t* bgra, int32_t srcStride, uint8_t* yPlane, int32_t yStride,
                uint8_t* uPlane, int32_t uStride, uint8_t* vPlane, int32_t vStride, int32_t width,
                int32_t height) {
  const int32_t chromaWidth = (width + 1) / 2;
  for (int32_t row = 0; row < height; ++row) {
    const uint8_t* source = bgra + static_cast<ptrdiff_t>(row) * srcStride;
    LumaRow(source, yPlane + static_cast<ptrdiff_t>(row) * yStride, width);
    if (row % 2 == 0) {
      const ptrdiff_t chromaRow = row / 2;
      ChromaRow(source, uPlane + chromaRow * uStride, vPlane + chromaRow * vStride, chromaWidth);
    }
  }
}

}  // namespace vistrel
