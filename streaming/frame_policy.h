// The frame path's rules for the encoder: the rate it runs at, the bitrate for a frame size and
// which encode calls are periodic key frames.
#pragma once

#include <cstdint>

namespace vistrel {

constexpr int32_t MaxBitrateKbps = 10000;

// The rate the encoder is told and paces its key frames by: 15 when none was given.
int32_t EffectiveFps(int32_t fps);

// pixels x fps' / 10 000 in kbit/s, at least baseKbps and at most MaxBitrateKbps. The pixel count is
// taken in 64 bits and held at the int32 range, and so is the rate before it is truncated, so no size
// or rate overflows.
int32_t BitrateKbpsFor(int32_t width, int32_t height, int32_t fps, int32_t baseKbps);

// Encode call n (from 1) of a capture: calls 1 and 2 are key frames, then every 2 x fps' calls while
// n is at most 5 x fps', every 5 x fps' calls after that.
bool IsPeriodicKeyframe(int64_t n, int32_t fps);

// Whether a pushed buffer can be encoded: not null, every size above 0, a stride of at least width x 4
// (a shorter one reads past each row), and a row and the whole buffer inside the int32 range.
bool IsPushableFrame(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride);

}  // namespace vistrel
