#include "media/bgra_to_nv12.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bt601_reference.h"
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

// Every byte value through each row set the processor runs: random pixels against the formulas one
// at a time, at sizes that leave every kind of tail and with rows wider than the picture.
class BgraToNv12Rows : public testing::TestWithParam<const BgraRows*> {};

TEST_P(BgraToNv12Rows, MatchThePerPixelFormulasOnRandomPixels) {
  for (const test::RowSizeCase& size : test::kRowSizes) {
    const int width = size.width, height = size.height, srcStride = width * 4 + size.srcPadding;
    const int dstStride = width + 1;
    SCOPED_TRACE(testing::Message() << width << " x " << height << ", source stride " << srcStride);
    const std::vector<uint8_t> frame = test::RandomBgra(width, height, srcStride, 5);
    std::vector<uint8_t> nv12(dstStride * (height + (height + 1) / 2)), expected(nv12.size());
    BgraToNv12(*GetParam(), frame.data(), srcStride, nv12.data(), dstStride, width, height, height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const test::Yuv yuv = test::Bt601Reference(&frame[y * srcStride + 4 * x]);
        expected[y * dstStride + x] = yuv.y;
        if (y % 2 == 0 && x % 2 == 0) {
          uint8_t* uv = &expected[dstStride * height + (y / 2) * dstStride + x];
          uv[0] = yuv.u;
          uv[1] = yuv.v;
        }
      }
    }
    EXPECT_EQ(nv12, expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Runnable, BgraToNv12Rows, testing::ValuesIn(RunnableBgraRows()),
                         [](const auto& info) { return std::string(info.param->name); });

}  // namespace
}  // namespace vistrel
