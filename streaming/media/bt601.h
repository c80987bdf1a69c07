// BT.601 limited-range colour formulas in integer arithmetic, shared by the BGRA converters.
#pragma once

#include <algorithm>
#include <cstdint>

namespace vistrel {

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

// The portable rows, which the SIMD rows also use for the pixels after their last whole vector.
// Chroma comes from the even pixels of a row of width pixels, (width + 1) / 2 of them.

// One row of luma from width BGRA pixels.
void BgraLumaRow(const uint8_t* bgra, uint8_t* y, int32_t width);
// One row of chroma into separate U and V rows.
void BgraChromaRow(const uint8_t* bgra, uint8_t* u, uint8_t* v, int32_t width);
// One row of chroma as interleaved U, V pairs.
void BgraChromaPairsRow(const uint8_t* bgra, uint8_t* uv, int32_t width);

}  // namespace vistrel
