// BGRA to I420: the BT.601 colour table, the chroma edge of odd sizes, and every row set against the
// formulas.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bt601_reference.h"
#include "media/bgra_to_i420.h"

namespace vistrel {
namespace {

struct Planes {
  Planes(int32_t width, int32_t height)
      : yStride(width + 3),
        uvStride((width + 1) / 2 + 5),
        y(static_cast<size_t>(yStride) * height, 0),
        u(static_cast<size_t>(uvStride) * ((height + 1) / 2), 0),
        v(u.size(), 0) {}

  void Convert(const std::vector<uint8_t>& bgra, int32_t srcStride, int32_t width, int32_t height) {
    BgraToI420(bgra.data(), srcStride, y.data(), yStride, u.data(), uvStride, v.data(), uvStride,
               width, height);
  }

  void Convert(const BgraRows& rows, const std::vector<uint8_t>& bgra, int32_t srcStride,
               int32_t width, int32_t height) {
    BgraToI420(rows, bgra.data(), srcStride, y.data(), yStride, u.data(), uvStride, v.data(),
               uvStride, width, height);
  }

  int32_t yStride;
  int32_t uvStride;
  std::vector<uint8_t> y, u, v;
};

TEST(BgraToI420, ConvertsTheBasicColours) {
  const struct {
    const char* name;
    uint8_t b, g, r;
    uint8_t y, u, v;
  } cases[] = {
      {"white", 255, 255, 255, 235, 128, 128}, {"black", 0, 0, 0, 16, 128, 128},
      {"red", 0, 0, 255, 82, 90, 240},         {"green", 0, 255, 0, 144, 54, 34},
      {"blue", 255, 0, 0, 41, 240, 110},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bgra;
    for (int i = 0; i < 4; ++i) bgra.insert(bgra.end(), {c.b, c.g, c.r, 0x5a});
    Planes planes(2, 2);
    planes.Convert(bgra, 8, 2, 2);
    EXPECT_EQ(planes.y[0], c.y);
    EXPECT_EQ(planes.y[planes.yStride + 1], c.y);
    EXPECT_EQ(planes.u[0], c.u);
    EXPECT_EQ(planes.v[0], c.v);
  }
}

// Each pixel's red byte is its own index, so a chroma sample shows which pixel it came from: the
// top-left one of its block, and for odd sizes the last column and row.
TEST(BgraToI420, TakesChromaFromTheTopLeftPixelUpToTheOddEdge) {
  const int32_t width = 5, height = 3, srcStride = width * 4 + 4;
  std::vector<uint8_t> bgra(static_cast<size_t>(srcStride) * height, 0);
  auto redAt = [&](int32_t x, int32_t y) { return static_cast<uint8_t>(40 * y + 8 * x); };
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) bgra[y * srcStride + 4 * x + 2] = redAt(x, y);
  }
  Planes planes(width, height);
  planes.Convert(bgra, srcStride, width, height);

  auto expectedV = [](int r) { return static_cast<uint8_t>(((112 * r + 128) >> 8) + 128); };
  for (int32_t cy = 0; cy < 2; ++cy) {
    for (int32_t cx = 0; cx < 3; ++cx) {
      SCOPED_TRACE(testing::Message() << "chroma " << cx << "," << cy);
      EXPECT_EQ(planes.v[cy * planes.uvStride + cx], expectedV(redAt(2 * cx, 2 * cy)));
    }
    // Nothing is written past the chroma width.
    EXPECT_EQ(planes.v[cy * planes.uvStride + 3], 0);
  }
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      EXPECT_EQ(planes.y[y * planes.yStride + x], ((66 * redAt(x, y) + 128) >> 8) + 16);
    }
    EXPECT_EQ(planes.y[y * planes.yStride + width], 0);
  }
}

// Random pixels through each row set the processor runs, at sizes that leave every kind of tail;
// the bytes past the width of each plane row stay zero.
class BgraToI420Rows : public testing::TestWithParam<const BgraRows*> {};

TEST_P(BgraToI420Rows, MatchThePerPixelFormulasOnRandomPixels) {
  for (const test::RowSizeCase& size : test::kRowSizes) {
    const int32_t width = size.width, height = size.height;
    const int32_t srcStride = width * 4 + size.srcPadding;
    SCOPED_TRACE(testing::Message() << width << " x " << height << ", source stride " << srcStride);
    const std::vector<uint8_t> bgra = test::RandomBgra(width, height, srcStride, 11);
    Planes planes(width, height), expected(width, height);
    planes.Convert(*GetParam(), bgra, srcStride, width, height);
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        const test::Yuv yuv = test::Bt601Reference(&bgra[y * srcStride + 4 * x]);
        expected.y[y * expected.yStride + x] = yuv.y;
        if (y % 2 == 0 && x % 2 == 0) {
          expected.u[(y / 2) * expected.uvStride + x / 2] = yuv.u;
          expected.v[(y / 2) * expected.uvStride + x / 2] = yuv.v;
        }
      }
    }
    EXPECT_EQ(planes.y, expected.y);
    EXPECT_EQ(planes.u, expected.u);
    EXPECT_EQ(planes.v, expected.v);
  }
}

INSTANTIATE_TEST_SUITE_P(Runnable, BgraToI420Rows, testing::ValuesIn(RunnableBgraRows()),
                         [](const auto& info) { return std::string(info.param->name); });

}  // namespace
}  // namespace vistrel
