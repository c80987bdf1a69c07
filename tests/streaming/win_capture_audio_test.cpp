// Loopback audio of a capture, on the simulated render endpoint only (loopback capture does not
// work under Wine): what plays arrives as floats at the mix format's rate, silence not at all.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "media/media_factories.h"
#include "wait_until.h"
#include "winapi/sim/audio.h"
#include "winapi/sim/desktop.h"

namespace vistrel {
namespace {

using test_support::WaitUntil;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

struct Packets {
  std::mutex mutex;
  std::vector<ICaptureSource::AudioData> headers;  // samples point nowhere once the call returned
  std::vector<float> samples;

  ICaptureSource::AudioCallback Callback() {
    return [this](const ICaptureSource::AudioData& packet) {
      std::lock_guard lock(mutex);
      headers.push_back(packet);
      samples.insert(samples.end(), packet.samples,
                     packet.samples + packet.frames * packet.channels);
    };
  }
  size_t Frames() {
    std::lock_guard lock(mutex);
    size_t frames = 0;
    for (const auto& header : headers) frames += header.frames;
    return frames;
  }
};

class LoopbackTest : public testing::Test {
 protected:
  void SetUp() override {
    WinSimWindow spec{};
    spec.windowRect = RECT{0, 0, 64, 64};
    window =
        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(WinSim_CreateWindow(&spec, WinSimOnTop)));
  }

  bool StartWithAudio() {
    capture->SetAudioCallback(packets.Callback());
    return capture->StartCapture(window, 100, 0, 0, [this](const ICaptureSource::FrameData&) {
      std::lock_guard lock(frameMutex);
      ++frames;
    });
  }
  size_t FrameCount() {
    std::lock_guard lock(frameMutex);
    return frames;
  }

  uint32_t window = 0;
  std::unique_ptr<ICaptureSource> capture = CreateWinCapture();
  Packets packets;
  std::mutex frameMutex;
  size_t frames = 0;
};

struct FormatCase {
  const char* name;
  DWORD rate;
  WORD channels;
  WORD bits;
  BOOL isFloat;
};

class LoopbackFormats : public LoopbackTest, public testing::WithParamInterface<FormatCase> {};

TEST_P(LoopbackFormats, APlayedToneArrivesAsFloatsAtTheMixRate) {
  const FormatCase& format = GetParam();
  WinSim_SetAudioMixFormat(format.rate, format.channels, format.bits, format.isFloat);
  CaptureStderr();
  ASSERT_TRUE(StartWithAudio());
  // Nothing plays yet: silent packets give no callback.
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  EXPECT_EQ(packets.Frames(), 0u);

  // 50 ms of a tone whose values survive 16-bit quantisation exactly.
  const UINT32 played = format.rate / 20;
  std::vector<float> tone(size_t(played) * format.channels);
  for (size_t i = 0; i < tone.size(); ++i)
    tone[i] = (i % 4 < 2 ? 0.5f : -0.25f) * ((i % 2) ? 1 : -1);
  ASSERT_TRUE(WinSim_PlayAudio(tone.data(), played));
  ASSERT_TRUE(WaitUntil([&] { return packets.Frames() >= played; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // silence after the tone
  capture->StopCapture();
  const std::string log = GetCapturedStderr();
  EXPECT_NE(log.find("[VSL-WinCapture] WASAPI loopback started: " + std::to_string(format.rate) +
                     " Hz, " + std::to_string(format.channels) + " ch\n"),
            std::string::npos);
  EXPECT_NE(log.find("[VSL-WinCapture] WASAPI loopback stopped\n"), std::string::npos);

  std::lock_guard lock(packets.mutex);
  for (const auto& header : packets.headers) {
    EXPECT_EQ(header.sampleRate, static_cast<int32_t>(format.rate));
    EXPECT_EQ(header.channels, format.channels);
    EXPECT_EQ(header.frames, format.rate / 100);  // 10 ms packets
  }
  EXPECT_EQ(packets.samples, tone);  // every value survives the mix format exactly, nothing more
}

INSTANTIATE_TEST_SUITE_P(MixFormats, LoopbackFormats,
                         testing::Values(FormatCase{"Float48k", 48000, 2, 32, TRUE},
                                         FormatCase{"Float44k", 44100, 2, 32, TRUE},
                                         FormatCase{"Pcm16", 48000, 2, 16, FALSE},
                                         FormatCase{"Pcm32Mono", 48000, 1, 32, FALSE}),
                         [](const testing::TestParamInfo<FormatCase>& info) {
                           return info.param.name;
                         });

enum class NoLoopback { NoEndpoint, EightBitMix };

class LoopbackRefused : public LoopbackTest, public testing::WithParamInterface<NoLoopback> {};

// The audio thread ends at once and silently; video goes on.
TEST_P(LoopbackRefused, EndsTheAudioThreadWhileFramesKeepComing) {
  if (GetParam() == NoLoopback::NoEndpoint) {
    WinSim_SetAudioEndpoint(FALSE);
  } else {
    WinSim_SetAudioMixFormat(48000, 2, 8, FALSE);
  }
  CaptureStderr();
  ASSERT_TRUE(StartWithAudio());
  ASSERT_TRUE(WaitUntil([&] { return FrameCount() >= 5; }));
  EXPECT_TRUE(capture->IsCapturing());
  capture->StopCapture();
  EXPECT_EQ(GetCapturedStderr().find("WASAPI"), std::string::npos);
  EXPECT_EQ(packets.Frames(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Endpoints, LoopbackRefused,
                         testing::Values(NoLoopback::NoEndpoint, NoLoopback::EightBitMix),
                         [](const testing::TestParamInfo<NoLoopback>& info) {
                           return std::string(info.param == NoLoopback::NoEndpoint ? "NoEndpoint"
                                                                                   : "EightBitMix");
                         });

TEST_F(LoopbackTest, WithoutAnAudioCallbackAtStartNoLoopbackRuns) {
  CaptureStderr();
  ASSERT_TRUE(capture->StartCapture(window, 100, 0, 0, [](const ICaptureSource::FrameData&) {}));
  capture->SetAudioCallback(packets.Callback());  // too late for this capture
  std::vector<float> tone(960, 0.5f);
  WinSim_PlayAudio(tone.data(), 480);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  capture->StopCapture();
  EXPECT_EQ(GetCapturedStderr().find("WASAPI"), std::string::npos);
  EXPECT_EQ(packets.Frames(), 0u);
}

}  // namespace
}  // namespace vistrel
