// The VP8 encoder over libvpx: configuration, key frames, size errors, odd sizes and the callback
// setters' type check.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

#include "media/media_factories.h"
#include "media/vp8_software_encoder.h"

namespace vistrel {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

std::vector<uint8_t> Frame(int32_t width, int32_t height, uint8_t shade) {
  std::vector<uint8_t> bgra(static_cast<size_t>(width) * height * 4);
  for (size_t i = 0; i < bgra.size(); ++i) bgra[i] = static_cast<uint8_t>(shade + i * 7 / 5);
  return bgra;
}

class Vp8Encoder : public testing::Test {
 protected:
  void SetUp() override {
    encoder = CreateVp8SoftwareEncoder();
    SetVp8EncoderFrameCallback(encoder.get(), [this](const EncodedFrame& frame) {
      ASSERT_NE(frame.data, nullptr);
      delivered.push_back(frame);
    });
  }

  bool Encode(int32_t width, int32_t height, int64_t timestampUs, bool forceKeyframe) {
    const std::vector<uint8_t> bgra = Frame(width, height, static_cast<uint8_t>(timestampUs));
    return encoder->Encode(bgra.data(), width * 4, width, height, timestampUs, forceKeyframe);
  }

  std::unique_ptr<IVideoEncoder> encoder;
  std::vector<EncodedFrame> delivered;  // data pointers are stale after the call; sizes stay
};

TEST(Vp8Settings, OverwriteTheDefaultsAsConfigured) {
  vpx_codec_enc_cfg_t cfg;
  ASSERT_EQ(vpx_codec_enc_config_default(vpx_codec_vp8_cx(), &cfg, 0), VPX_CODEC_OK);
  const vpx_codec_enc_cfg_t defaults = cfg;
  ApplyVp8Settings(cfg, 1280, 720, 30, 4000);
  EXPECT_EQ(cfg.g_threads, 4u);
  EXPECT_EQ(cfg.g_w, 1280u);
  EXPECT_EQ(cfg.g_h, 720u);
  EXPECT_EQ(cfg.g_timebase.num, 1);
  EXPECT_EQ(cfg.g_timebase.den, 1000000);
  EXPECT_EQ(cfg.g_error_resilient, 1u);
  EXPECT_EQ(cfg.g_lag_in_frames, 0u);
  EXPECT_EQ(cfg.rc_end_usage, VPX_VBR);
  EXPECT_EQ(cfg.rc_target_bitrate, 4000u);
  EXPECT_EQ(cfg.rc_min_quantizer, 2u);
  EXPECT_EQ(cfg.rc_max_quantizer, 56u);
  EXPECT_EQ(cfg.rc_undershoot_pct, 95u);
  EXPECT_EQ(cfg.rc_overshoot_pct, 15u);
  EXPECT_EQ(cfg.rc_buf_sz, 1000u);
  EXPECT_EQ(cfg.rc_buf_initial_sz, 500u);
  EXPECT_EQ(cfg.rc_buf_optimal_sz, 600u);
  EXPECT_EQ(cfg.kf_min_dist, 0u);
  EXPECT_EQ(cfg.kf_max_dist, 300u);
  // What is not set keeps libvpx's default.
  EXPECT_EQ(cfg.kf_mode, defaults.kf_mode);
  EXPECT_EQ(cfg.rc_dropframe_thresh, defaults.rc_dropframe_thresh);
  EXPECT_EQ(cfg.rc_resize_allowed, defaults.rc_resize_allowed);
  EXPECT_EQ(cfg.g_pass, defaults.g_pass);

  // Ten seconds' worth of frames beyond the member's range: as many as it holds.
  ApplyVp8Settings(cfg, 1280, 720, INT32_MAX, 4000);
  EXPECT_EQ(cfg.kf_max_dist, UINT_MAX);
}

TEST_F(Vp8Encoder, InitializesOnceAndLogsItsSettings) {
  EXPECT_FALSE(encoder->IsInitialized());
  EXPECT_TRUE(encoder->IsSoftwareEncoder());
  CaptureStderr();
  ASSERT_TRUE(encoder->Initialize(1280, 720, 30, 4000));
  EXPECT_TRUE(encoder->Initialize(640, 480, 15, 1000));  // keeps the first configuration
  EXPECT_EQ(GetCapturedStderr(),
            "[VSL-VP8] VP8 software encoder initialized 1280x720@30fps 4000kbps\n");
  EXPECT_TRUE(encoder->IsInitialized());
  EXPECT_TRUE(Encode(1280, 720, 1, false));
}

TEST_F(Vp8Encoder, FirstFrameAndForcedFramesAreKeyFrames) {
  ASSERT_TRUE(encoder->Initialize(320, 240, 30, 1000));
  const bool force[] = {false, false, true, false};
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(Encode(320, 240, 1000 + i, force[i]));
  ASSERT_EQ(delivered.size(), 4u);  // no look-ahead: each frame comes out of its own call
  const bool expectedKey[] = {true, false, true, false};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(delivered[i].keyframe, expectedKey[i]);
    EXPECT_EQ(delivered[i].timestampUs, 1000 + i);
    EXPECT_GT(delivered[i].size, 0);
  }
}

TEST_F(Vp8Encoder, RefusesAFrameOfAnotherSizeOrNoPixelsAndGoesOn) {
  ASSERT_TRUE(encoder->Initialize(1280, 720, 30, 4000));
  CaptureStderr();
  EXPECT_FALSE(Encode(640, 480, 1, false));
  EXPECT_FALSE(encoder->Encode(nullptr, 1280 * 4, 1280, 720, 1, false));
  EXPECT_EQ(GetCapturedStderr(),
            "[VSL-VP8] Encode error: Invalid parameter\n"
            "[VSL-VP8] Encode error: Invalid parameter\n");
  EXPECT_TRUE(delivered.empty());
  EXPECT_TRUE(Encode(1280, 720, 2, false));
  EXPECT_EQ(delivered.size(), 1u);
}

TEST_F(Vp8Encoder, EncodesOddSizesWithoutRounding) {
  ASSERT_TRUE(encoder->Initialize(641, 481, 30, 2000));
  EXPECT_TRUE(Encode(641, 481, 1, false));
  EXPECT_EQ(delivered.size(), 1u);
}

TEST_F(Vp8Encoder, EncodeFailsSilentlyWhenNotInitialized) {
  CaptureStderr();
  EXPECT_FALSE(Encode(64, 64, 1, false));
  encoder->Shutdown();  // on a new encoder: nothing
  ASSERT_TRUE(encoder->Initialize(64, 64, 30, 500));
  encoder->Shutdown();
  encoder->Shutdown();
  EXPECT_FALSE(encoder->IsInitialized());
  EXPECT_FALSE(Encode(64, 64, 2, false));
  EXPECT_EQ(GetCapturedStderr(),
            "[VSL-VP8] VP8 software encoder initialized 64x64@30fps 500kbps\n");
  // The callback survives a shutdown.
  ASSERT_TRUE(encoder->Initialize(64, 64, 30, 500));
  EXPECT_TRUE(Encode(64, 64, 3, false));
  EXPECT_EQ(delivered.size(), 1u);
}

TEST_F(Vp8Encoder, RefusesARateBelowOneFramePerSecond) {
  for (const int32_t fps : {0, INT32_MIN}) {
    SCOPED_TRACE(fps);
    CaptureStderr();
    EXPECT_FALSE(encoder->Initialize(64, 64, fps, 500));
    EXPECT_EQ(GetCapturedStderr(), "[VSL-VP8] Encoder init failed: Invalid parameter\n");
    EXPECT_FALSE(encoder->IsInitialized());
  }
}

TEST(Vp8CallbackSetter, InstallsOnlyOnTheVp8Class) {
  int calls = 0;
  auto counting = [&calls](const EncodedFrame&) { ++calls; };
  auto shared = std::make_shared<int>(0);
  auto holding = [shared](const EncodedFrame&) {};

  // Null and the other class: nothing installed, the passed callback destroyed.
  SetVp8EncoderFrameCallback(nullptr, holding);
  std::unique_ptr<IVideoEncoder> h264 = CreateWinVideoEncoder();
  SetVp8EncoderFrameCallback(h264.get(), holding);
  SetWinVideoEncoderFrameCallback(nullptr, holding);
  EXPECT_EQ(shared.use_count(), 2);  // this test's copy and the lambda's

  std::unique_ptr<IVideoEncoder> vp8 = CreateVp8SoftwareEncoder();
  SetWinVideoEncoderFrameCallback(vp8.get(), counting);
  const std::vector<uint8_t> bgra = Frame(64, 64, 1);
  ASSERT_TRUE(vp8->Initialize(64, 64, 30, 500));
  EXPECT_TRUE(vp8->Encode(bgra.data(), 64 * 4, 64, 64, 1, false));
  EXPECT_EQ(calls, 0);

  SetVp8EncoderFrameCallback(vp8.get(), counting);
  EXPECT_TRUE(vp8->Encode(bgra.data(), 64 * 4, 64, 64, 2, false));
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace vistrel
