// Rows for AVX2: eight pixels a register, 32 luma values or 16 chroma blocks a step. The packing
// instructions work within each 128-bit half, so every step ends with one cross-half permutation.
#include "media/bgra_rows.h"

#if VISTREL_X86_ROWS
#include <immintrin.h>

#include "media/bgra_simd.h"
#include "media/bt601.h"

#define AVX2 __attribute__((target("avx2")))

namespace vistrel {
namespace {

AVX2 inline __m256i Load(const uint8_t* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// After two packs of four registers, the 32-bit groups stand in the order 0, 2, 4, 6, 1, 3, 5, 7.
AVX2 inline __m256i InOrder(__m256i packed) {
  return _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

// The weighted sums of eight pixels, one 32-bit lane each.
AVX2 inline __m256i LumaSums(const uint8_t* bgra) {
  const __m256i signedPixels =
      _mm256_xor_si256(Load(bgra), _mm256_set1_epi8(static_cast<char>(0x80)));
  const __m256i pairs = _mm256_maddubs_epi16(_mm256_set1_epi32(simd::kLumaWeights), signedPixels);
  return _mm256_madd_epi16(pairs, _mm256_set1_epi16(1));
}

// Sixteen luma values as 16-bit words, the value in the low byte.
AVX2 inline __m256i LumaWords(const uint8_t* bgra) {
  const __m256i sums = _mm256_packs_epi32(LumaSums(bgra), LumaSums(bgra + 32));
  return _mm256_srli_epi16(_mm256_add_epi16(sums, _mm256_set1_epi16(simd::kLumaBias)), 8);
}

AVX2 void LumaRow(const uint8_t* bgra, uint8_t* y, int32_t width) {
  int32_t x = 0;
  for (; x + 32 <= width; x += 32) {
    const uint8_t* pixels = bgra + 4 * x;
    simd::PrefetchAhead(pixels);
    simd::PrefetchAhead(pixels + 64);
    const __m256i bytes = _mm256_packus_epi16(LumaWords(pixels), LumaWords(pixels + 64));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y + x), InOrder(bytes));
  }
  BgraLumaRow(bgra + 4 * x, y + x, width - x);
}

// The eight even pixels of sixteen.
AVX2 inline __m256i EvenPixels(const uint8_t* bgra) {
  return _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(Load(bgra)),
                                               _mm256_castsi256_ps(Load(bgra + 32)),
                                               _MM_SHUFFLE(2, 0, 2, 0)));
}

// Sixteen chroma values as 16-bit words, the value in the high byte.
AVX2 inline __m256i ChromaWords(__m256i first, __m256i second, int32_t weights) {
  const __m256i w = _mm256_set1_epi32(weights), ones = _mm256_set1_epi16(1);
  const __m256i sums = _mm256_packs_epi32(_mm256_madd_epi16(_mm256_maddubs_epi16(first, w), ones),
                                          _mm256_madd_epi16(_mm256_maddubs_epi16(second, w), ones));
  return _mm256_add_epi16(sums, _mm256_set1_epi16(simd::kChromaBias));
}

// Sixteen blocks from 32 pixels as U, V byte pairs.
AVX2 inline __m256i ChromaPairs(const uint8_t* bgra) {
  const __m256i first = EvenPixels(bgra), second = EvenPixels(bgra + 64);
  const __m256i u = ChromaWords(first, second, simd::kBlueDifferenceWeights);
  const __m256i v = ChromaWords(first, second, simd::kRedDifferenceWeights);
  return InOrder(
      _mm256_or_si256(_mm256_srli_epi16(u, 8),
                      _mm256_and_si256(v, _mm256_set1_epi16(static_cast<int16_t>(0xff00)))));
}

// A step reads 32 pixels, so it runs only while they all lie within the row.
AVX2 void ChromaRow(const uint8_t* bgra, uint8_t* u, uint8_t* v, int32_t width) {
  const __m256i split = _mm256_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15, 0, 2,
                                         4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
  int32_t i = 0;
  for (; 2 * (i + 16) <= width; i += 16) {
    // Each half to eight U then eight V, then the U halves together and the V halves together.
    const __m256i planes = _mm256_permute4x64_epi64(
        _mm256_shuffle_epi8(ChromaPairs(bgra + 8 * i), split), _MM_SHUFFLE(3, 1, 2, 0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(u + i), _mm256_castsi256_si128(planes));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v + i), _mm256_extracti128_si256(planes, 1));
  }
  BgraChromaRow(bgra + 8 * i, u + i, v + i, width - 2 * i);
}

AVX2 void ChromaPairsRow(const uint8_t* bgra, uint8_t* uv, int32_t width) {
  int32_t i = 0;
  for (; 2 * (i + 16) <= width; i += 16) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(uv + 2 * i), ChromaPairs(bgra + 8 * i));
  }
  BgraChromaPairsRow(bgra + 8 * i, uv + 2 * i, width - 2 * i);
}

}  // namespace

const BgraRows kAvx2BgraRows{"avx2", LumaRow, ChromaRow, ChromaPairsRow};

}  // namespace vistrel
#endif
