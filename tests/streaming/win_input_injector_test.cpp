// The input injector: window messages posted to the target window, SendInput over the screen for
// a region, and targets replaced whole.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "media/media_factories.h"
#include "media/win_input_injector.h"
#include "test_desktop.h"
#include "winapi/input.h"
#ifndef _WIN32
#include "winapi/sim/desktop.h"
#include "winapi/sim/input.h"
#endif

namespace vistrel {
namespace {

using test_support::ReceivedMessage;

struct WindowCase {
  const char* name;
  std::string event;
  std::vector<ReceivedMessage> messages;
};

class InjectIntoWindow : public testing::TestWithParam<WindowCase> {};

TEST_P(InjectIntoWindow, PostsTheMessage) {
  auto desktop = test_support::MakeTestDesktop();
  HWND window = desktop->MakeWindow("target", RECT{100, 100, 300, 300}, 0);
  std::unique_ptr<IInputInjector> injector = CreateWinInputInjector();
  injector->SetTargetWindow(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window)));
  injector->InjectEvent(GetParam().event);
  // A marker behind it shows that nothing else arrived.
  injector->InjectEvent(R"({"type":"keyup","keyCode":1})");
  std::vector<ReceivedMessage> expected = GetParam().messages;
  expected.push_back({WM_KEYUP, 1, 0});
  EXPECT_EQ(desktop->Received(window, expected.size()), expected);
}

constexpr LPARAM At(uint16_t x, uint16_t y) { return static_cast<LPARAM>((DWORD{y} << 16) | x); }

INSTANTIATE_TEST_SUITE_P(
    Events, InjectIntoWindow,
    testing::Values(
        WindowCase{"MoveTruncatesAndKeeps16BitForms",
                   R"({"type":"mousemove","x":10.9,"y":-1})",
                   {{WM_MOUSEMOVE, 0, At(10, 0xFFFF)}}},
        WindowCase{
            "AbsentCoordinatesAreTheOrigin", R"({"type":"mousemove"})", {{WM_MOUSEMOVE, 0, 0}}},
        WindowCase{"LeftDown",
                   R"({"type":"mousedown","x":5,"y":6,"button":0})",
                   {{WM_LBUTTONDOWN, 0, At(5, 6)}}},
        WindowCase{"MiddleIsLeft",
                   R"({"type":"mousedown","x":5,"y":6,"button":1})",
                   {{WM_LBUTTONDOWN, 0, At(5, 6)}}},
        WindowCase{"RightDown",
                   R"({"type":"mousedown","x":5,"y":6,"button":2})",
                   {{WM_RBUTTONDOWN, 0, At(5, 6)}}},
        WindowCase{"LeftUp", R"({"type":"mouseup","x":5,"y":6})", {{WM_LBUTTONUP, 0, At(5, 6)}}},
        WindowCase{"RightUp",
                   R"({"type":"mouseup","x":5,"y":6,"button":2.7})",
                   {{WM_RBUTTONUP, 0, At(5, 6)}}},
        WindowCase{"WheelNegatesIntoTheHighWord",
                   R"({"type":"wheel","deltaY":100,"x":5})",
                   {{WM_MOUSEWHEEL, WPARAM{0xFF9C} << 16, 0}}},
        WindowCase{"KeyDown", R"({"type":"keydown","keyCode":65})", {{WM_KEYDOWN, 65, 0}}},
        WindowCase{"KeyCodeSignExtended",
                   R"({"type":"keydown","keyCode":-1})",
                   {{WM_KEYDOWN, static_cast<WPARAM>(LONG_PTR{-1}), 0}}},
        // Out of int32's range or NaN: clamped (NaN to 0) before the truncation.
        WindowCase{"HugeAndNanCoordinatesClamp",
                   R"({"type":"mousemove","x":1e300,"y":nan})",
                   {{WM_MOUSEMOVE, 0, At(0xFFFF, 0)}}},
        WindowCase{"HugeNegativeWheel",
                   R"({"type":"wheel","deltaY":-1e20})",
                   {{WM_MOUSEWHEEL, WPARAM{0xFFFF} << 16, 0}}},
        WindowCase{"LetterCaseCounts", R"({"type":"MouseMove","x":1})", {}},
        WindowCase{"HeartbeatsAreNotInput", R"({"type":"heartbeat"})", {}},
        WindowCase{"NoTypeNoInput", R"({"x":1,"y":2})", {}}),
    [](const testing::TestParamInfo<WindowCase>& info) { return info.param.name; });

// The absolute coordinate lands on the intended pixel, as Windows maps 0..65535 over the screen.
TEST(NormalisedCoordinate, MapsBackToTheIntendedPixel) {
  for (int32_t size : {1920, 1080, 1366, 768, 2560, 3840, 7}) {
    for (int32_t pixel = 0; pixel < size; ++pixel) {
      LONG value = NormalisedCoordinate(pixel, size);
      ASSERT_GE(value, 0);
      ASSERT_LE(value, 65535);
      ASSERT_EQ((int64_t{value} * size) >> 16, pixel) << pixel << " of " << size;
    }
  }
}

TEST(ToInt32, TruncatesTowardZeroAndClamps) {
  EXPECT_EQ(ToInt32(10.9), 10);
  EXPECT_EQ(ToInt32(-10.9), -10);
  EXPECT_EQ(ToInt32(3e9), INT32_MAX);
  EXPECT_EQ(ToInt32(-3e9), INT32_MIN);
  EXPECT_EQ(ToInt32(std::nan("")), 0);
}

// (x * 65535) / width would land one pixel short of the point on Windows (and Wine).
TEST(RegionTarget, MovesTheCursorOntoTheIntendedPixel) {
  std::unique_ptr<IInputInjector> injector = CreateWinInputInjector();
  injector->SetTargetRegion(600, 380, 100, 100, 0);
  for (POINT offset : {POINT{40, 20}, POINT{0, 0}, POINT{33, 7}}) {
    injector->InjectEvent("{\"type\":\"mousemove\",\"x\":" + std::to_string(offset.x) +
                          ",\"y\":" + std::to_string(offset.y) + "}");
    POINT cursor{};
    ASSERT_TRUE(GetCursorPos(&cursor));
    EXPECT_EQ(cursor.x, 600 + offset.x);
    EXPECT_EQ(cursor.y, 380 + offset.y);
  }
}

#ifndef _WIN32
struct RegionCase {
  const char* name;
  int screenWidth;  // 0: the metric reports nothing, 1920 x 1080 is used
  std::string event;
  std::vector<INPUT> records;
};

INPUT Mouse(LONG dx, LONG dy, DWORD data, DWORD flags) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi = MOUSEINPUT{dx, dy, data, flags, 0, 0};
  return input;
}

INPUT Key(WORD key, DWORD flags) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki = KEYBDINPUT{key, 0, flags, 0, 0};
  return input;
}

bool SameRecord(const INPUT& a, const INPUT& b) {
  if (a.type != b.type) return false;
  if (a.type == INPUT_KEYBOARD) {
    return a.ki.wVk == b.ki.wVk && a.ki.wScan == b.ki.wScan && a.ki.dwFlags == b.ki.dwFlags &&
           a.ki.time == 0 && a.ki.dwExtraInfo == 0;
  }
  return a.mi.dx == b.mi.dx && a.mi.dy == b.mi.dy && a.mi.mouseData == b.mi.mouseData &&
         a.mi.dwFlags == b.mi.dwFlags && a.mi.time == 0 && a.mi.dwExtraInfo == 0;
}

// Region (100, 200) and an event at (10, 20): the screen point (110, 220), whose normalised form
// on 1920 x 1080 is (3755, 13350).
constexpr LONG kNx = 3755;
constexpr LONG kNy = 13350;

class InjectIntoRegion : public testing::TestWithParam<RegionCase> {};

TEST_P(InjectIntoRegion, SendsTheRecordsAndMovesTheCursorThere) {
  WinSim_SetScreenSize(GetParam().screenWidth, GetParam().screenWidth ? 1080 : 0);
  std::unique_ptr<IInputInjector> injector = CreateWinInputInjector();
  injector->SetTargetRegion(100, 200, 50, 50, 1234);
  injector->InjectEvent(GetParam().event);
  std::vector<INPUT> records(8);
  records.resize(WinSim_TakeSentInput(records.data(), 8));
  ASSERT_EQ(records.size(), GetParam().records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_TRUE(SameRecord(records[i], GetParam().records[i]))
        << i << ": " << records[i].mi.dx << "," << records[i].mi.dy << " data "
        << records[i].mi.mouseData << " flags " << records[i].mi.dwFlags;
  }
  if (GetParam().screenWidth && !records.empty() && records[0].type == INPUT_MOUSE) {
    POINT cursor{};
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, 110);
    EXPECT_EQ(cursor.y, 220);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Events, InjectIntoRegion,
    testing::Values(
        RegionCase{
            "Move", 1920, R"({"type":"mousemove","x":10,"y":20})", {Mouse(kNx, kNy, 0, 0x8001)}},
        RegionCase{"LeftDown",
                   1920,
                   R"({"type":"mousedown","x":10,"y":20,"button":1})",
                   {Mouse(kNx, kNy, 0, 0x8003)}},
        RegionCase{"RightDown",
                   1920,
                   R"({"type":"mousedown","x":10,"y":20,"button":2})",
                   {Mouse(kNx, kNy, 0, 0x8009)}},
        RegionCase{
            "LeftUp", 1920, R"({"type":"mouseup","x":10,"y":20})", {Mouse(kNx, kNy, 0, 0x8005)}},
        RegionCase{"RightUp",
                   1920,
                   R"({"type":"mouseup","x":10,"y":20,"button":2})",
                   {Mouse(kNx, kNy, 0, 0x8011)}},
        RegionCase{"WheelMovesThenTurns",
                   1920,
                   R"({"type":"wheel","x":10,"y":20,"deltaY":100})",
                   {Mouse(kNx, kNy, 0, 0x8001), Mouse(0, 0, static_cast<DWORD>(-100), 0x0800)}},
        RegionCase{"KeyDown", 1920, R"({"type":"keydown","keyCode":65,"x":10})", {Key(65, 0)}},
        RegionCase{"KeyUpKeepsTheLow16Bits",
                   1920,
                   R"({"type":"keyup","keyCode":65601})",
                   {Key(65, KEYEVENTF_KEYUP)}},
        RegionCase{"ScreenOfNothingIs1920By1080",
                   0,
                   R"({"type":"mousemove","x":10,"y":20})",
                   {Mouse(kNx, kNy, 0, 0x8001)}},
        RegionCase{"OtherTypesSendNothing", 1920, R"({"type":"heartbeat","x":10})", {}}),
    [](const testing::TestParamInfo<RegionCase>& info) { return info.param.name; });

// Targets switch while events are injected: every event acts on one whole target, never on the
// corner of one region combined with the other's.
TEST(InjectorTargets, AnEventNeverSeesHalfATarget) {
  std::unique_ptr<IInputInjector> injector = CreateWinInputInjector();
  injector->SetTargetRegion(100, 100, 10, 10, 0);
  constexpr int kEvents = 3000;
  std::atomic<bool> done{false};
  std::thread switcher([&] {
    for (int i = 0; !done; ++i) {
      if (i % 2) {
        injector->SetTargetRegion(100, 100, 10, 10, 0);
      } else {
        injector->SetTargetRegion(500, 700, 10, 10, 0);
      }
    }
  });
  std::vector<INPUT> records;
  for (int i = 0; i < kEvents; ++i) {
    injector->InjectEvent(R"({"type":"mousemove"})");
    INPUT record{};
    if (WinSim_TakeSentInput(&record, 1) == 1) records.push_back(record);
  }
  done = true;
  switcher.join();
  ASSERT_EQ(records.size(), size_t{kEvents});
  const LONG x1 = NormalisedCoordinate(100, 1920), y1 = NormalisedCoordinate(100, 1080);
  const LONG x2 = NormalisedCoordinate(500, 1920), y2 = NormalisedCoordinate(700, 1080);
  for (const INPUT& record : records) {
    const bool first = record.mi.dx == x1 && record.mi.dy == y1;
    const bool second = record.mi.dx == x2 && record.mi.dy == y2;
    ASSERT_TRUE(first || second) << record.mi.dx << "," << record.mi.dy;
  }
}
#endif

}  // namespace
}  // namespace vistrel
