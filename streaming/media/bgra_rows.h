// The row kernels of the BGRA converters: a portable set and SIMD sets for x86, all bit-exact to
// the formulas of bt601.h, chosen once by what the processor can run.
#pragma once

#include <cstdint>
#include <vector>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define VISTREL_X86_ROWS 1
#else
#define VISTREL_X86_ROWS 0
#endif

namespace vistrel {

struct BgraRows {
  const char* name;
  void (*luma)(const uint8_t* bgra, uint8_t* y, int32_t width);
  void (*chroma)(const uint8_t* bgra, uint8_t* u, uint8_t* v, int32_t width);
  void (*chromaPairs)(const uint8_t* bgra, uint8_t* uv, int32_t width);
};

extern const BgraRows kPortableBgraRows;
#if VISTREL_X86_ROWS
extern const BgraRows kSsse3BgraRows;
extern const BgraRows kAvx2BgraRows;
#endif

// Every set this processor can run, the portable one first and the fastest last.
std::vector<const BgraRows*> RunnableBgraRows();

// The fastest runnable set, chosen at the first call.
const BgraRows& BestBgraRows();

}  // namespace vistrel
