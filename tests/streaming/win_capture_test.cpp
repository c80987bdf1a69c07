// Window and region capture on the test desktop: what the frames hold, when they come, and that no
// GDI object outlives a grab.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "media/media_factories.h"
#include "test_desktop.h"
#include "wait_until.h"
#ifndef _WIN32
#include "winapi/sim/gdi.h"
#endif

namespace vistrel {
namespace {

using test_support::WaitUntil;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

constexpr uint32_t kRed = 0x00FF0000;
constexpr uint32_t kBlue = 0x000000FF;
constexpr uint32_t kGreen = 0x0000FF00;

struct Frame {
  int32_t width;
  int32_t height;
  int32_t stride;
  int64_t timestampUs;
  std::vector<uint8_t> pixels;

  uint32_t Pixel(int x, int y) const {
    const uint8_t* p = pixels.data() + static_cast<size_t>(y) * stride + x * 4;
    return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];  // the fourth byte is ignored
  }
};

// Keeps a copy of every frame: the callback's pointer is valid only during the call.
class FrameSink {
 public:
  ICaptureSource::FrameCallback Callback() {
    return [this](const ICaptureSource::FrameData& data) {
      std::lock_guard lock(mutex);
      frames.push_back(
          {data.width, data.height, data.stride, data.timestampUs,
           std::vector<uint8_t>(data.data, data.data + size_t(data.stride) * data.height)});
    };
  }
  size_t Count() {
    std::lock_guard lock(mutex);
    return frames.size();
  }
  bool WaitFor(size_t count) {
    return WaitUntil([&] { return Count() >= count; });
  }
  Frame Last() {
    std::lock_guard lock(mutex);
    return frames.back();
  }
  std::vector<Frame> All() {
    std::lock_guard lock(mutex);
    return frames;
  }

 private:
  std::mutex mutex;
  std::vector<Frame> frames;
};

LONG LiveGdiObjects() {
#ifdef _WIN32
  return static_cast<LONG>(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
#else
  return WinSim_GdiObjectCount();
#endif
}

class WinCaptureTest : public testing::Test {
 protected:
  std::unique_ptr<test_support::TestDesktop> desktop = test_support::MakeTestDesktop();
  std::unique_ptr<ICaptureSource> capture = CreateWinCapture();
  FrameSink sink;
};

uint32_t Id(HWND window) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window)); }

struct PaceCase {
  int32_t fps;
  int64_t pauseMs;
};

class WinCapturePace : public WinCaptureTest, public testing::WithParamInterface<PaceCase> {};

// Client pixels, the frame layout, the pause between grabs (at least the pause: the grab and the
// callback come on top), the start line with fps as given, and no GDI object left once stopped.
TEST_P(WinCapturePace, WindowFramesCarryTheClientPixels) {
  const LONG gdiBefore = LiveGdiObjects();
  HWND window = desktop->MakeWindow("painted", RECT{100, 100, 164, 148}, kRed);
  desktop->Paint(window, RECT{32, 24, 64, 48}, kBlue);
  CaptureStderr();
  ASSERT_TRUE(capture->StartCapture(Id(window), GetParam().fps, 1, 1, sink.Callback()));
  ASSERT_TRUE(sink.WaitFor(4));
  capture->StopCapture();
  const std::string log = GetCapturedStderr();
  char startLine[128];
  std::snprintf(startLine, sizeof startLine,
                "[VSL-WinCapture] Started capture for HWND %p at ~%d fps\n",
                static_cast<void*>(window), GetParam().fps);
  EXPECT_EQ(log, std::string(startLine) + "[VSL-WinCapture] Stopped capture\n");

  std::vector<Frame> frames = sink.All();
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].width, 64);
    EXPECT_EQ(frames[i].height, 48);
    EXPECT_EQ(frames[i].stride, 256);
    EXPECT_EQ(frames[i].Pixel(0, 0), kRed);
    EXPECT_EQ(frames[i].Pixel(31, 23), kRed);
    EXPECT_EQ(frames[i].Pixel(32, 24), kBlue);
    EXPECT_EQ(frames[i].Pixel(63, 47), kBlue);
    if (i > 0) {
      EXPECT_GE(frames[i].timestampUs - frames[i - 1].timestampUs,
                GetParam().pauseMs * 1000 - 1000);
    }
  }
  EXPECT_FALSE(capture->IsCapturing());
  EXPECT_EQ(LiveGdiObjects(), gdiBefore);
}

INSTANTIATE_TEST_SUITE_P(Fps, WinCapturePace,
                         testing::Values(PaceCase{20, 50}, PaceCase{0, 33}, PaceCase{-5, 33}),
                         [](const testing::TestParamInfo<PaceCase>& info) {
                           return "Fps" + std::string(info.param.fps < 0 ? "Minus" : "") +
                                  std::to_string(std::abs(info.param.fps));
                         });

TEST_F(WinCaptureTest, AResizedWindowGivesFramesOfItsNewSize) {
  HWND window = desktop->MakeWindow("resized", RECT{10, 10, 74, 58}, kGreen);
  ASSERT_TRUE(capture->StartCapture(Id(window), 100, 640, 480, sink.Callback()));
  ASSERT_TRUE(sink.WaitFor(1));
  desktop->ResizeClient(window, 80, 30);
  ASSERT_TRUE(WaitUntil([&] { return sink.Last().width == 80; }));
  Frame frame = sink.Last();
  EXPECT_EQ(frame.height, 30);
  EXPECT_EQ(frame.stride, 320);
  capture->StopCapture();
}

// A window grab gives the window's own pixels whatever covers it; a region gives what is on top.
TEST_F(WinCaptureTest, ACoveredWindowKeepsItsPixelsWhileARegionShowsTheCover) {
  if (!desktop->ScreenReadable()) GTEST_SKIP() << "the screen cannot be read here";
  const LONG gdiBefore = LiveGdiObjects();
  HWND below = desktop->MakeWindow("below", RECT{100, 100, 200, 200}, kRed);
  desktop->MakeWindow("cover", RECT{150, 150, 250, 250}, kBlue);

  ASSERT_TRUE(capture->StartCapture(Id(below), 100, 0, 0, sink.Callback()));
  ASSERT_TRUE(sink.WaitFor(1));
  capture->StopCapture();
  EXPECT_EQ(sink.Last().Pixel(75, 75), kRed);

  FrameSink regionSink;
  ASSERT_TRUE(capture->StartRegionCapture(ScreenRegion{100, 100, 100, 100}, 100, 0, 0,
                                          regionSink.Callback()));
  ASSERT_TRUE(regionSink.WaitFor(1));
  capture->StopCapture();
  Frame region = regionSink.Last();
  EXPECT_EQ(region.width, 100);
  EXPECT_EQ(region.height, 100);
  EXPECT_EQ(region.Pixel(10, 10), kRed);
  EXPECT_EQ(region.Pixel(75, 75), kBlue);
  EXPECT_EQ(LiveGdiObjects(), gdiBefore);
}

enum class Empty { ZeroWidthRegion, NoSuchWindow, VanishedWindow };

class WinCaptureNothing : public WinCaptureTest, public testing::WithParamInterface<Empty> {};

// The capture starts and stays started, but no frame comes (a vanished window's frames stop).
TEST_P(WinCaptureNothing, StartsAndDeliversNoFrames) {
  HWND window = desktop->MakeWindow("soon gone", RECT{0, 0, 60, 60}, kRed);
  bool started = false;
  switch (GetParam()) {
    case Empty::ZeroWidthRegion:
      started = capture->StartRegionCapture(ScreenRegion{0, 0, 0, 60}, 100, 0, 0, sink.Callback());
      break;
    case Empty::NoSuchWindow:
      started = capture->StartCapture(0x7FFFFFF0u, 100, 0, 0, sink.Callback());
      break;
    case Empty::VanishedWindow:
      started = capture->StartCapture(Id(window), 100, 0, 0, sink.Callback());
      ASSERT_TRUE(sink.WaitFor(1));
      desktop->Destroy(window);
      break;
  }
  ASSERT_TRUE(started);
  // A grab that began before the window went may still deliver its frame.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const size_t before = sink.Count();
  std::this_thread::sleep_for(std::chrono::milliseconds(150));  // fifteen pauses
  EXPECT_EQ(sink.Count(), before);
  EXPECT_TRUE(capture->IsCapturing());
  capture->StopCapture();
  EXPECT_FALSE(capture->IsCapturing());
}

std::string EmptyName(const testing::TestParamInfo<Empty>& info) {
  switch (info.param) {
    case Empty::ZeroWidthRegion:
      return "ZeroWidthRegion";
    case Empty::NoSuchWindow:
      return "NoSuchWindow";
    case Empty::VanishedWindow:
      return "VanishedWindow";
  }
  return "";
}

INSTANTIATE_TEST_SUITE_P(Targets, WinCaptureNothing,
                         testing::Values(Empty::ZeroWidthRegion, Empty::NoSuchWindow,
                                         Empty::VanishedWindow),
                         EmptyName);

TEST_F(WinCaptureTest, ASecondStartIsRefusedAndTheFirstGoesOn) {
  HWND first = desktop->MakeWindow("first", RECT{0, 0, 60, 60}, kRed);
  HWND second = desktop->MakeWindow("second", RECT{100, 0, 180, 80}, kBlue);
  ASSERT_TRUE(capture->StartCapture(Id(first), 100, 0, 0, sink.Callback()));
  FrameSink refused;
  CaptureStderr();
  EXPECT_FALSE(capture->StartCapture(Id(second), 100, 0, 0, refused.Callback()));
  EXPECT_FALSE(
      capture->StartRegionCapture(ScreenRegion{0, 0, 10, 10}, 100, 0, 0, refused.Callback()));
  EXPECT_EQ(GetCapturedStderr(), "");
  const size_t before = sink.Count();
  ASSERT_TRUE(sink.WaitFor(before + 3));
  capture->StopCapture();
  EXPECT_EQ(refused.Count(), 0u);
  EXPECT_EQ(sink.Last().width, 60);
  EXPECT_EQ(sink.Last().Pixel(0, 0), kRed);
}

// A thread cannot wait for itself: a stop from the frame callback ends the capture without
// joining the thread it runs on, and the destructor joins it later.
TEST_F(WinCaptureTest, StopFromInsideTheFrameCallbackEndsTheCapture) {
  HWND window = desktop->MakeWindow("stopper", RECT{0, 0, 60, 60}, kRed);
  std::atomic<int> calls{0};
  ASSERT_TRUE(capture->StartCapture(Id(window), 100, 0, 0, [&](const ICaptureSource::FrameData&) {
    ++calls;
    capture->StopCapture();
  }));
  ASSERT_TRUE(WaitUntil([&] { return !capture->IsCapturing(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(calls, 1);
  // A new start from the controlling thread joins the old thread and captures again.
  ASSERT_TRUE(capture->StartCapture(Id(window), 100, 0, 0, sink.Callback()));
  ASSERT_TRUE(sink.WaitFor(1));
  capture.reset();
}

}  // namespace
}  // namespace vistrel
