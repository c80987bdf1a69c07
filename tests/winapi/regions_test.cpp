#include <gtest/gtest.h>

#include <vector>

#include "winapi/regions.h"

namespace {

struct Probe {
  POINT point;
  bool inside;
};

struct CombineCase {
  const char* name;
  RECT a;
  RECT b;
  int mode;
  int type;
  RECT box;
  std::vector<Probe> probes;
};

class RegionCombine : public ::testing::TestWithParam<CombineCase> {};

TEST_P(RegionCombine, GivesShapeTypeAndBox) {
  const CombineCase& c = GetParam();
  HRGN a = CreateRectRgn(c.a.left, c.a.top, c.a.right, c.a.bottom);
  HRGN b = CreateRectRgn(c.b.left, c.b.top, c.b.right, c.b.bottom);
  HRGN result = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(CombineRgn(result, a, b, c.mode), c.type);
  RECT box{-1, -1, -1, -1};
  EXPECT_EQ(GetRgnBox(result, &box), c.type);
  EXPECT_EQ(box.left, c.box.left);
  EXPECT_EQ(box.top, c.box.top);
  EXPECT_EQ(box.right, c.box.right);
  EXPECT_EQ(box.bottom, c.box.bottom);
  for (const Probe& probe : c.probes) {
    EXPECT_EQ(PtInRegion(result, probe.point.x, probe.point.y) != FALSE, probe.inside)
        << probe.point.x << "," << probe.point.y;
  }
  for (HRGN region : {a, b, result}) EXPECT_TRUE(DeleteObject(region));
}

INSTANTIATE_TEST_SUITE_P(
    Regions, RegionCombine,
    ::testing::Values(CombineCase{"AndOverlapping",
                                  {0, 0, 10, 10},
                                  {5, 5, 20, 20},
                                  RGN_AND,
                                  SIMPLEREGION,
                                  {5, 5, 10, 10},
                                  {{{5, 5}, true}, {{9, 9}, true}, {{10, 10}, false}}},
                      CombineCase{"AndDisjoint",
                                  {0, 0, 10, 10},
                                  {10, 0, 20, 10},
                                  RGN_AND,
                                  NULLREGION,
                                  {0, 0, 0, 0},
                                  {{{5, 5}, false}}},
                      CombineCase{
                          "OrOverlapping",
                          {0, 0, 10, 10},
                          {5, 5, 20, 20},
                          RGN_OR,
                          COMPLEXREGION,
                          {0, 0, 20, 20},
                          {{{1, 1}, true}, {{19, 19}, true}, {{15, 2}, false}, {{2, 15}, false}}},
                      CombineCase{"OrAdjacentMakesOneRectangle",
                                  {0, 0, 10, 10},
                                  {10, 0, 20, 10},
                                  RGN_OR,
                                  SIMPLEREGION,
                                  {0, 0, 20, 10},
                                  {{{10, 5}, true}}},
                      CombineCase{"OrStackedMakesOneRectangle",
                                  {0, 0, 10, 10},
                                  {0, 10, 10, 30},
                                  RGN_OR,
                                  SIMPLEREGION,
                                  {0, 0, 10, 30},
                                  {{{5, 29}, true}}},
                      CombineCase{"DiffLeavesAFrame",
                                  {0, 0, 30, 30},
                                  {10, 10, 20, 20},
                                  RGN_DIFF,
                                  COMPLEXREGION,
                                  {0, 0, 30, 30},
                                  {{{15, 15}, false}, {{5, 15}, true}, {{25, 25}, true}}},
                      CombineCase{"XorKeepsTheNonShared",
                                  {0, 0, 10, 10},
                                  {5, 0, 15, 10},
                                  RGN_XOR,
                                  COMPLEXREGION,
                                  {0, 0, 15, 10},
                                  {{{2, 2}, true}, {{7, 2}, false}, {{12, 2}, true}}},
                      CombineCase{"CopyIgnoresTheSecond",
                                  {2, 3, 4, 5},
                                  {0, 0, 0, 0},
                                  RGN_COPY,
                                  SIMPLEREGION,
                                  {2, 3, 4, 5},
                                  {{{3, 4}, true}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Regions, OffsetMovesAndReversedCornersAreOrdered) {
  HRGN region = CreateRectRgn(10, 10, 0, 0);
  EXPECT_EQ(OffsetRgn(region, -5, 20), SIMPLEREGION);
  RECT box{};
  GetRgnBox(region, &box);
  EXPECT_EQ(box.left, -5);
  EXPECT_EQ(box.top, 20);
  EXPECT_EQ(box.right, 5);
  EXPECT_EQ(box.bottom, 30);
  EXPECT_TRUE(DeleteObject(region));
  EXPECT_FALSE(DeleteObject(region)) << "a deleted region names nothing";
  EXPECT_EQ(GetRgnBox(region, &box), ERROR);
}

}  // namespace
