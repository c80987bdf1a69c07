#include "media/bgra_to_nv12.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "h264_test_support.h"

namespace vistrel {
namespace {

using test::Bgr;
using test::SolidFrame;

using test::ColourCase;

class BgraToNv12Colours : public testing::TestWithParam<ColourCase> {};

TEST_P(BgraToNv12Colours, GiveTheLimitedRangeValues) {
  const ColourCase& c = GetParam();
  std::vector<uint8_t> frame = SolidFrame(2, 2, c.colour);
  std::vector<uint8_t> nv12(6);
  BgraToNv12(frame.data(), 8, nv12.data(), 2, 2, 2, 2);
  EXPECT_EQ(nv12, (std::vector<uint8_t>{c.y, c.y, c.y, c.y, c.u, c.v}));
}

INSTANTIATE_TEST_SUITE_P(Table, BgraToNv12Colours, testing::ValuesIn(test::kColourTable),
                         test::ColourCaseName);

// Chroma comes from the top-left pixel of each block, the fourth byte is ignored, rows are read at the
// source stride, and the U/V plane starts after planeHeight rows of the destination stride.
TEST(BgraToNv12, TakesChromaFromTheTopLeftPixelAndHonoursBothStrides) {
  const int width = 4, height = 2, srcStride = 20, dstStride = 6, planeHeight = 4;
  std::vector<uint8_t> frame(srcStride * height, 0x5A);
  const Bgr pixels[2][4] = {{{0, 0, 255}, {255, 255, 255}, {255, 0, 0}, {0, 0, 0}},
                            {{255, 255, 255}, {255, 255, 255}, {0, 0, 0}, {0, 0, 0}}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &frame[y * srcStride + 4 * x];
      p[0] = pixels[y][x].b;
      p[1] = pixels[y][x].g;
      p[2] = pixels[y][x].r;
      p[3] = static_cast<uint8_t>(x * 70);
    }
  }
  std::vector<uint8_t> nv12(dstStride * planeHeight * 3 / 2, 0xEE);
  BgraToNv12(frame.data(), srcStride, nv12.data(), dstStride, width, height, planeHeight);

  const std::vector<uint8_t> expected = {
      82,   235,  41,   16,   0xEE, 0xEE,  // row 0, then two bytes beyond the width
      235,  235,  16,   16,   0xEE, 0xEE,  // row 1
      0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,  // rows 2 and 3 of the plane are not part of the picture
      0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
      90,   240,  240,  110,  0xEE, 0xEE,  // U/V of the red and the blue pixel
      0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
  };
  EXPECT_EQ(nv12, expected);
}

// An odd width and height: the last column and the last row start blocks of their own.
TEST(BgraToNv12, ConvertsOddSizesWithoutWritingPastThePicture) {
  const int width = 3, height = 3, dstStride = 4, planeHeight = 4;
  std::vector<uint8_t> frame = SolidFrame(width, height, {255, 0, 0});
  std::vector<uint8_t> nv12(dstStride * planeHeight * 3 / 2, 0xEE);
  BgraToNv12(frame.data(), width * 4, nv12.data(), dstStride, width, height, planeHeight);

  const std::vector<uint8_t> expected = {
      41,   41,   41,   0xEE, 41,  41,  41,  0xEE, 41,  41,  41,  0xEE,
      0xEE, 0xEE, 0xEE, 0xEE, 240, 110, 240, 110,  240, 110, 240, 110,
  };
  EXPECT_EQ(nv12, expected);
}

// Every byte value through the vectorised rows: random pixels against the formulas one at a time.
TEST(BgraToNv12, MatchesThePerPixelFormulasOnRandomPixels) {
  const int width = 77, height = 64;
  std::vector<uint8_t> frame(width * height * 4);
  std::minstd_rand random(5);
  for (uint8_t& byte : frame) byte = static_cast<uint8_t>(random());
  std::vector<uint8_t> nv12((width + 1) * height * 3 / 2),
      expected(nv12.size());  // rows one byte wider
  BgraToNv12(frame.data(), width * 4, nv12.data(), width + 1, width, height, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = &frame[(y * width + x) * 4];
      const int b = p[0], g = p[1], r = p[2];
      expected[y * (width + 1) + x] =
          static_cast<uint8_t>(std::clamp(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16, 16, 235));
      if (y % 2 == 0 && x % 2 == 0) {
        uint8_t* uv = &expected[(width + 1) * height + (y / 2) * (width + 1) + x];
        uv[0] = static_cast<uint8_t>(
            std::clamp(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128, 16, 240));
        uv[1] = static_cast<uint8_t>(
            std::clamp(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128, 16, 240));
      }
    }
  }
  EXPECT_EQ(nv12, expected);
}

}  // namespace
}  // namespace vistrel
