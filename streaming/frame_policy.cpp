#include "frame_policy.h"

#include <algorithm>
#include <limits>

namespace vistrel {

namespace {

constexpr int64_t Int32Max = std::numeric_limits<int32_t>::max();

}  // namespace

int32_t EffectiveFps(int32_t fps) { return fps > 0 ? fps : 15; }

int32_t BitrateKbpsFor(int32_t width, int32_t height, int32_t fps, int32_t baseKbps) {
  const int64_t pixels = std::clamp<int64_t>(int64_t(width) * height, -Int32Max, Int32Max);
  const double raw = double(pixels) * double(EffectiveFps(fps)) * 0.1 / 1000.0;
  const int32_t kbps = int32_t(std::clamp(raw, -double(Int32Max), double(Int32Max)));
  return std::min(std::max(baseKbps, kbps), MaxBitrateKbps);
}

bool IsPeriodicKeyframe(int64_t n, int32_t fps) {
  if (n <= 2) return true;
  const int64_t rate = EffectiveFps(fps);
  const int64_t interval = n > 5 * rate ? 5 * rate : 2 * rate;
  return interval > 0 && n % interval == 0;
}

bool IsPushableFrame(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride) {
  if (pixels == nullptr || width <= 0 || height <= 0 || stride <= 0) return false;
  const int64_t row = int64_t(width) * 4;
  return row <= Int32Max && stride >= row && int64_t(stride) * height <= Int32Max;
}

}  // namespace vistrel
