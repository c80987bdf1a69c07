#include "media/bgra_rows.h"

#include "media/bt601.h"

namespace vistrel {

const BgraRows kPortableBgraRows{"portable", BgraLumaRow, BgraChromaRow, BgraChromaPairsRow};

std::vector<const BgraRows*> RunnableBgraRows() {
  std::vector<const BgraRows*> rows{&kPortableBgraRows};
#if VISTREL_X86_ROWS
  // The features are read here rather than by a constructor: this may run before libgcc's own.
  __builtin_cpu_init();
  if (__builtin_cpu_supports("ssse3")) rows.push_back(&kSsse3BgraRows);
  if (__builtin_cpu_supports("avx2")) rows.push_back(&kAvx2BgraRows);
#endif
  return rows;
}

const BgraRows& BestBgraRows() {
  static const BgraRows* const best = RunnableBgraRows().back();
  return *best;
}

}  // namespace vistrel
