// The frame path's rules: bitrate for a size, periodic key frames, and which pushed buffers are taken.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "frame_policy.h"

namespace vistrel {
namespace {

constexpr int32_t Int32Max = std::numeric_limits<int32_t>::max();

TEST(FramePolicy, BitrateIsTheRawRateBetweenTheBounds) {
  const struct {
    int32_t width, height, fps, kbps;
  } cases[] = {
      {1280, 720, 30, 4000},    // raw 2764
      {1920, 1080, 30, 6220},   // raw 6220.8, truncated
      {1920, 1080, 60, 10000},  // raw 12441
      {1920, 1080, 0, 4000},    // as 15: raw 3110
      {2560, 1440, -5, 5529},   // as 15
      {1, 1, 30, 4000},
      {Int32Max, Int32Max, Int32Max, 10000},  // the products would overflow
      {Int32Max, 2, 30, 10000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "@" +
                 std::to_string(c.fps));
    EXPECT_EQ(BitrateKbpsFor(c.width, c.height, c.fps, 4000), c.kbps);
  }
  EXPECT_EQ(BitrateKbpsFor(1920, 1080, 30, 8000), 8000);
}

std::vector<int64_t> KeyframeCalls(int32_t fps, int64_t upTo) {
  std::vector<int64_t> calls;
  for (int64_t n = 1; n <= upTo; ++n)
    if (IsPeriodicKeyframe(n, fps)) calls.push_back(n);
  return calls;
}

TEST(FramePolicy, PeriodicKeyframesFollowTheRate) {
  EXPECT_EQ(KeyframeCalls(30, 900), (std::vector<int64_t>{1, 2, 60, 120, 300, 450, 600, 750, 900}));
  const std::vector<int64_t> atFifteen{1, 2, 30, 60, 150, 225, 300};
  EXPECT_EQ(KeyframeCalls(15, 300), atFifteen);
  EXPECT_EQ(KeyframeCalls(0, 300), atFifteen);
  EXPECT_EQ(KeyframeCalls(-1, 300), atFifteen);
  EXPECT_EQ(EffectiveFps(0), 15);
  EXPECT_EQ(EffectiveFps(-3), 15);
  EXPECT_EQ(EffectiveFps(60), 60);
  // A rate whose multiples leave the int32 range: only calls 1 and 2 are periodic.
  EXPECT_EQ(KeyframeCalls(Int32Max, 1000), (std::vector<int64_t>{1, 2}));
}

TEST(FramePolicy, PushedBuffersAreTakenOnlyWhenEveryRowFits) {
  const uint8_t pixel = 0;
  const struct {
    const uint8_t* pixels;
    int32_t width, height, stride;
    bool taken;
  } cases[] = {
      {&pixel, 1280, 720, 5120, true},
      {&pixel, 1280, 720, 6000, true},
      {nullptr, 1280, 720, 5120, false},
      {&pixel, 0, 720, 5120, false},
      {&pixel, 1280, -1, 5120, false},
      {&pixel, 1280, 720, 0, false},
      {&pixel, 1280, 720, 5119, false},                // each row would be read past its end
      {&pixel, Int32Max / 4 + 1, 1, Int32Max, false},  // a row beyond int32
      {&pixel, 1024, 1 << 20, 4096, false},            // the buffer beyond int32
      {&pixel, 1, Int32Max / 4, 4, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " stride " +
                 std::to_string(c.stride));
    EXPECT_EQ(IsPushableFrame(c.pixels, c.width, c.height, c.stride), c.taken);
  }
}

}  // namespace
}  // namespace vistrel
