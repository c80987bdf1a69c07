// Rows for SSSE3: four pixels a register, sixteen luma values or eight chroma blocks a step.
#include "media/bgra_rows.h"

#if VISTREL_X86_ROWS
#include <immintrin.h>

#include "media/bgra_simd.h"
#include "media/bt601.h"

#define SSSE3 __attribute__((target("ssse3")))

namespace vistrel {
namespace {

SSSE3 inline __m128i Load(const uint8_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// The weighted sums of four pixels, one 32-bit lane each.
SSSE3 inline __m128i LumaSums(const uint8_t* bgra) {
  const __m128i signedPixels = _mm_xor_si128(Load(bgra), _mm_set1_epi8(static_cast<char>(0x80)));
  const __m128i pairs = _mm_maddubs_epi16(_mm_set1_epi32(simd::kLumaWeights), signedPixels);
  return _mm_madd_epi16(pairs, _mm_set1_epi16(1));
}

// Eight luma values as 16-bit words, the value in the low byte.
SSSE3 inline __m128i LumaWords(const uint8_t* bgra) {
  const __m128i sums = _mm_packs_epi32(LumaSums(bgra), LumaSums(bgra + 16));
  return _mm_srli_epi16(_mm_add_epi16(sums, _mm_set1_epi16(simd::kLumaBias)), 8);
}

SSSE3 void LumaRow(const uint8_t* bgra, uint8_t* y, int32_t width) {
  int32_t x = 0;
  for (; x + 16 <= width; x += 16) {
    const uint8_t* pixels = bgra + 4 * x;
    simd::PrefetchAhead(pixels);
    const __m128i bytes = _mm_packus_epi16(LumaWords(pixels), LumaWords(pixels + 32));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(y + x), bytes);
  }
  BgraLumaRow(bgra + 4 * x, y + x, width - x);
}

// The four even pixels of eight.
SSSE3 inline __m128i EvenPixels(const uint8_t* bgra) {
  return _mm_castps_si128(_mm_shuffle_ps(
      _mm_castsi128_ps(Load(bgra)), _mm_castsi128_ps(Load(bgra + 16)), _MM_SHUFFLE(2, 0, 2, 0)));
}

// Eight chroma values as 16-bit words, the value in the high byte.
SSSE3 inline __m128i ChromaWords(__m128i first, __m128i second, int32_t weights) {
  const __m128i w = _mm_set1_epi32(weights), ones = _mm_set1_epi16(1);
  const __m128i sums = _mm_packs_epi32(_mm_madd_epi16(_mm_maddubs_epi16(first, w), ones),
                                       _mm_madd_epi16(_mm_maddubs_epi16(second, w), ones));
  return _mm_add_epi16(sums, _mm_set1_epi16(simd::kChromaBias));
}

// Eight blocks from sixteen pixels as U, V byte pairs.
SSSE3 inline __m128i ChromaPairs(const uint8_t* bgra) {
  const __m128i first = EvenPixels(bgra), second = EvenPixels(bgra + 32);
  const __m128i u = ChromaWords(first, second, simd::kBlueDifferenceWeights);
  const __m128i v = ChromaWords(first, second, simd::kRedDifferenceWeights);
  return _mm_or_si128(_mm_srli_epi16(u, 8),
                      _mm_and_si128(v, _mm_set1_epi16(static_cast<int16_t>(0xff00))));
}

// A step reads 16 pixels, so it runs only while they all lie within the row.
SSSE3 void ChromaRow(const uint8_t* bgra, uint8_t* u, uint8_t* v, int32_t width) {
  const __m128i split = _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
  int32_t i = 0;
  for (; 2 * (i + 8) <= width; i += 8) {
    const __m128i planes = _mm_shuffle_epi8(ChromaPairs(bgra + 8 * i), split);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(u + i), planes);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(v + i), _mm_srli_si128(planes, 8));
  }
  BgraChromaRow(bgra + 8 * i, u + i, v + i, width - 2 * i);
}

SSSE3 void ChromaPairsRow(const uint8_t* bgra, uint8_t* uv, int32_t width) {
  int32_t i = 0;
  for (; 2 * (i + 8) <= width; i += 8) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(uv + 2 * i), ChromaPairs(bgra + 8 * i));
  }
  BgraChromaPairsRow(bgra + 8 * i, uv + 2 * i, width - 2 * i);
}

}  // namespace

const BgraRows kSsse3BgraRows{"ssse3", LumaRow, ChromaRow, ChromaPairsRow};

}  // namespace vistrel
#endif
