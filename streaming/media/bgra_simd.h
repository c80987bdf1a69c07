// What the SIMD rows share: the formulas of bt601.h rearranged for byte multiply-adds over whole
// BGRA pixels, and how far ahead they fetch. Each weight set is one 32-bit lane: the weights of
// blue, green, red and the ignored fourth byte.
#pragma once

#include <xmmintrin.h>

#include <cstdint>

namespace vistrel::simd {

constexpr int32_t PixelWeights(int b, int g, int r) {
  return static_cast<int32_t>((static_cast<uint32_t>(b) & 0xff) |
                              ((static_cast<uint32_t>(g) & 0xff) << 8) |
                              ((static_cast<uint32_t>(r) & 0xff) << 16));
}

// The luma weights are unsigned bytes (129 does not fit a signed one) and the pixels are made
// signed by flipping their top bit, pixel - 128; the weighted sum then lies in -28160..28068,
// 16 bits wide. Adding back 128 x (66 + 129 + 25), the rounding 128 and 16 << 8 gives the luma
// in the high byte of an unsigned 16-bit word.
constexpr int32_t kLumaWeights = PixelWeights(25, 129, 66);
constexpr int16_t kLumaBias = 128 * (66 + 129 + 25) + 128 + (16 << 8);

// The chroma weights are signed bytes against unsigned pixels; the sums lie in -28432..28688, and
// adding the rounding 128 and 128 << 8 leaves the value in the high byte of an unsigned word.
constexpr int32_t kBlueDifferenceWeights = PixelWeights(112, -74, -38);
constexpr int32_t kRedDifferenceWeights = PixelWeights(-18, -94, 112);
constexpr int16_t kChromaBias = static_cast<int16_t>(128 + (128 << 8));

// The luma rows ask for the source this many bytes ahead of the pixels they convert: on a frame
// that is not in cache the hardware prefetcher alone leaves the loads waiting on memory (a third
// longer at 1080p). Past the end of a row it fetches the next one; a prefetch never faults, and
// the address is computed as an integer because it may lie past the end of the picture.
constexpr uintptr_t kPrefetchAhead = 2048;

inline void PrefetchAhead(const uint8_t* pixels) {
  _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(pixels) + kPrefetchAhead),
               _MM_HINT_T0);
}

}  // namespace vistrel::simd
