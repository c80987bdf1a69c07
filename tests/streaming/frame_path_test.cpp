// The frame path against a recording encoder: what the encoder is told (size, rate, bitrate, which
// frames are key frames), what is counted, which pushed buffers are refused, and the one-second
// statistics line. No peer is connected, so nothing is sent.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "controller_access.h"
#include "stream_controller.h"

namespace vistrel {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

struct Init {
  int32_t width, height, fps, kbps;
  bool operator==(const Init&) const = default;
};

// Records every call; each Encode delivers one encoded frame of 1000 bytes to the controller, a key
// frame when one was asked for.
class RecordingEncoder : public IVideoEncoder {
 public:
  bool Initialize(int32_t width, int32_t height, int32_t fps, int32_t kbps) override {
    inits.push_back({width, height, fps, kbps});
    initialized = initSucceeds;
    return initialized;
  }
  bool Encode(const uint8_t*, int32_t stride, int32_t width, int32_t height, int64_t timestampUs,
              bool forceKeyframe) override {
    keyframes.push_back(forceKeyframe);
    strides.push_back(stride);
    EXPECT_EQ(width, inits.back().width);
    EXPECT_EQ(height, inits.back().height);
    if (duringEncode) duringEncode();
    if (!encodeSucceeds) return false;
    static const uint8_t bytes[1000] = {};
    StreamController::Instance().OnEncodedFrame({bytes, 1000, timestampUs, forceKeyframe});
    return true;
  }
  void Flush() override {}
  void Shutdown() override {
    ++shutdowns;
    initialized = false;
  }
  bool IsInitialized() override { return initialized; }
  bool IsSoftwareEncoder() override { return true; }

  // Encode calls (from 1) that were asked for a key frame, from the index first on.
  std::vector<size_t> KeyframeCalls(size_t first = 0) const {
    std::vector<size_t> calls;
    for (size_t i = first; i < keyframes.size(); ++i)
      if (keyframes[i]) calls.push_back(i + 1);
    return calls;
  }

  std::function<void()> duringEncode;
  bool initSucceeds = true;
  bool encodeSucceeds = true;
  bool initialized = false;
  int shutdowns = 0;
  std::vector<Init> inits;
  std::vector<bool> keyframes;
  std::vector<int32_t> strides;
};

class FramePath : public testing::Test {
 protected:
  void SetUp() override {
    auto owned = std::make_unique<RecordingEncoder>();
    encoder = owned.get();
    StreamControllerTestAccess::InstallEncoder(std::move(owned));
  }

  static bool Push(int32_t width, int32_t height, int32_t stride = 0) {
    static std::vector<uint8_t> pixels;
    if (stride == 0) stride = width * 4;
    pixels.resize(size_t(stride) * height);
    return StreamController::Instance().PushFrame(pixels.data(), width, height, stride);
  }

  static void Capture(int32_t width, int32_t height) {
    static std::vector<uint8_t> pixels;
    pixels.resize(size_t(width) * 4 * height);
    StreamController::Instance().OnCapturedFrame({pixels.data(), width, height, width * 4, 0});
  }

  static FramePathCounters Counters() { return StreamControllerTestAccess::Counters(); }

  RecordingEncoder* encoder = nullptr;
};

TEST_F(FramePath, PushedFramesFollowTheRateForBitrateAndKeyframes) {
  const struct {
    int32_t fps;
    int32_t width, height;
    Init init;
    std::vector<size_t> keys;
  } cases[] = {
      {30, 1280, 720, {1280, 720, 30, 4000}, {1, 2, 60, 120, 300, 450, 600}},
      {0, 1920, 1080, {1920, 1080, 15, 4000}, {1, 2, 30, 60, 150, 225, 300, 375, 450, 525, 600}},
      {60, 1920, 1080, {1920, 1080, 60, 10000}, {1, 2, 120, 240, 600}},
      {30, 1920, 1080, {1920, 1080, 30, 6220}, {1, 2, 60, 120, 300, 450, 600}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fps);
    SetUp();
    StreamControllerTestAccess::StartCounting(c.fps);
    for (int i = 0; i < 600; ++i) ASSERT_TRUE(Push(c.width, c.height));
    EXPECT_EQ(encoder->inits, std::vector<Init>{c.init});
    EXPECT_EQ(encoder->KeyframeCalls(), c.keys);
    const FramePathCounters counters = Counters();
    EXPECT_EQ(counters.captureFrames, 600);
    EXPECT_EQ(counters.encodeCalls, 600);
    EXPECT_EQ(counters.nalUnits, 600);
    EXPECT_EQ(counters.encodedBytes, 600000);
    EXPECT_EQ(counters.rtpSent, 0);  // no peer: encoded, counted, not sent
    EXPECT_EQ(counters.actualBitrateKbps, c.init.kbps);
  }
}

TEST_F(FramePath, ANewPushedSizeReinitialisesAndForcesTwoKeyframes) {
  StreamControllerTestAccess::StartCounting(30);
  for (int i = 0; i < 10; ++i) Push(1280, 720);
  const std::string log = [&] {
    CaptureStderr();
    for (int i = 0; i < 5; ++i) Push(1024, 768);
    return GetCapturedStderr();
  }();
  EXPECT_EQ(encoder->shutdowns, 1);
  EXPECT_EQ(encoder->inits, (std::vector<Init>{{1280, 720, 30, 4000}, {1024, 768, 30, 4000}}));
  EXPECT_EQ(encoder->KeyframeCalls(2), (std::vector<size_t>{11, 12}));
  EXPECT_NE(log.find("[VSL-Encoder] Init: 1024x768 @30fps bitrate=4000kbps (base=4000kbps, "
                     "pixels=786432)"),
            std::string::npos)
      << log;

  // A resize request owes three key frames to frames of the old size...
  StreamControllerTestAccess::OweKeyframes(3);
  for (int i = 0; i < 5; ++i) Push(1024, 768);
  EXPECT_EQ(encoder->KeyframeCalls(15), (std::vector<size_t>{16, 17, 18}));
  // ...and a new size then owes two, not five.
  StreamControllerTestAccess::OweKeyframes(3);
  for (int i = 0; i < 5; ++i) Push(800, 600);
  EXPECT_EQ(encoder->KeyframeCalls(20), (std::vector<size_t>{21, 22}));
}

TEST_F(FramePath, CapturedFramesOfANewSizeAreNotForced) {
  StreamControllerTestAccess::StartCounting(30);
  CaptureStderr();
  for (int i = 0; i < 5; ++i) Capture(640, 480);
  for (int i = 0; i < 5; ++i) Capture(800, 600);
  const std::string log = GetCapturedStderr();
  EXPECT_EQ(encoder->inits, (std::vector<Init>{{640, 480, 30, 4000}, {800, 600, 30, 4000}}));
  EXPECT_EQ(encoder->KeyframeCalls(), (std::vector<size_t>{1, 2}));
  EXPECT_NE(log.find("[VSL] Encoder init: 800x600 @30fps bitrate=4000kbps (pixels=480000)\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(Counters().captureFrames, 10);
}

TEST_F(FramePath, ASessionKeyframeRequestWaitsForAFrameThatCanBeSent) {
  StreamControllerTestAccess::StartCounting(30);
  WebRtcSession& session = StreamControllerTestAccess::Session();
  for (int i = 0; i < 4; ++i) Push(640, 480);
  // Asked for while the connection is not up yet: frames 5 and 6 could not go, so they keep it.
  session.keyframeRequested = true;
  Push(640, 480);
  Push(640, 480);
  EXPECT_TRUE(session.keyframeRequested);
  session.connected = true;
  Push(640, 480);
  Push(640, 480);
  EXPECT_EQ(encoder->KeyframeCalls(), (std::vector<size_t>{1, 2, 7}));
  EXPECT_FALSE(session.keyframeRequested);
  EXPECT_EQ(Counters().rtpSent, 2);  // handed to the session, which has no track to send them on

  // The track opens while a frame is being encoded: that delta frame is not sent, the next one is
  // the key frame.
  encoder->duringEncode = [&] { session.keyframeRequested = true; };
  Push(640, 480);
  encoder->duringEncode = nullptr;
  Push(640, 480);
  EXPECT_EQ(encoder->KeyframeCalls(), (std::vector<size_t>{1, 2, 7, 10}));
  EXPECT_EQ(Counters().rtpSent, 3);
  session.connected = false;
}

TEST_F(FramePath, RefusedBuffersAreNeitherCountedNorLogged) {
  StreamControllerTestAccess::StartCounting(30);
  uint8_t pixel = 0;
  StreamController& controller = StreamController::Instance();
  CaptureStderr();
  EXPECT_FALSE(controller.PushFrame(nullptr, 64, 64, 256));
  EXPECT_FALSE(controller.PushFrame(&pixel, 64, 64, 0));
  EXPECT_FALSE(controller.PushFrame(&pixel, 64, 64, 255));  // would read past every row
  EXPECT_FALSE(controller.PushFrame(&pixel, 0, 64, 256));
  EXPECT_FALSE(controller.PushFrame(&pixel, 1 << 29, 1, 1 << 30));  // row beyond int32
  EXPECT_FALSE(controller.PushFrame(&pixel, 64, 1 << 24, 256));     // buffer beyond int32
  EXPECT_EQ(GetCapturedStderr(), "");
  EXPECT_EQ(Counters().captureFrames, 0);
  EXPECT_TRUE(encoder->inits.empty());
  // A stride wider than the row is taken and passed on.
  EXPECT_TRUE(Push(64, 64, 300));
  EXPECT_EQ(encoder->strides, std::vector<int32_t>{300});
}

TEST_F(FramePath, AFailedInitialisationIsRetriedOnlyForAnotherSize) {
  StreamControllerTestAccess::StartCounting(30);
  encoder->initSucceeds = false;
  EXPECT_FALSE(Push(640, 480));
  EXPECT_FALSE(Push(640, 480));
  encoder->initSucceeds = true;
  EXPECT_FALSE(Push(640, 480));
  EXPECT_TRUE(Push(320, 240));
  EXPECT_EQ(encoder->inits, (std::vector<Init>{{640, 480, 30, 4000}, {320, 240, 30, 4000}}));
  const FramePathCounters counters = Counters();
  EXPECT_EQ(counters.captureFrames, 4);
  EXPECT_EQ(counters.encodeCalls, 1);

  encoder->encodeSucceeds = false;
  EXPECT_FALSE(Push(320, 240));
  EXPECT_EQ(Counters().encodeFails, 1);
  EXPECT_EQ(Counters().encodeCalls, 2);
}

TEST_F(FramePath, WithoutAnyEncoderEachPushSelectsACodecAndFails) {
  StreamControllerTestAccess::InstallEncoder(nullptr);
  CaptureStderr();
  EXPECT_FALSE(Push(64, 64));
  EXPECT_FALSE(Push(64, 64));
  const std::string log = GetCapturedStderr();
  EXPECT_EQ(log, "[VSL] No video encoder available!\n[VSL] No video encoder available!\n");
  EXPECT_EQ(Counters().captureFrames, 2);
  EXPECT_EQ(Counters().encodeCalls, 0);
}

std::vector<std::string> statsLines;
void KeepStatsLine(int32_t, const char* text) {
  if (std::string(text).rfind("[VSL-Stats] ", 0) == 0) statsLines.push_back(text);
}

TEST_F(FramePath, OneStatisticsLineASecondWhileFramesArrive) {
  StreamControllerTestAccess::StartCounting(30);
  StreamController::Instance().SetLogCallback(&KeepStatsLine);
  const auto start = std::chrono::steady_clock::now();
  // Frames for a little over one second, paced as a capture would: the line needs a frame after it.
  while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(1100)) {
    Push(640, 480);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  StreamController::Instance().SetLogCallback(nullptr);
  ASSERT_EQ(statsLines.size(), 1u);
  const std::string& line = statsLines[0];
  EXPECT_NE(line.find(" keyframes="), std::string::npos) << line;
  EXPECT_NE(line.find(" drops=0(0.0%) size=640x480"), std::string::npos) << line;
  double fps = 0, kbps = 0;
  ASSERT_EQ(std::sscanf(line.c_str(), "[VSL-Stats] fps=%lf bitrate=%lfkbps", &fps, &kbps), 2);
  // 1000 bytes a frame: the bitrate is the frame rate times 8 kbit.
  EXPECT_NEAR(kbps, fps * 8.0, fps * 0.1 + 1);
}

}  // namespace
}  // namespace vistrel
