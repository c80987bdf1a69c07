// One whole WinVideoEncoder::Encode per frame (conversion, Media Foundation sample, the transform over
// OpenH264, draining and delivery) against OpenH264 encoding the same pictures, already planar, with
// the transform's settings: the difference is what the encoder adds around the codec.
#include <benchmark/benchmark.h>
#include <libyuv/convert.h>
#include <wels/codec_api.h>

#include <vector>

#include "bench_frames.h"
#include "media/win_video_encoder.h"

namespace {

constexpr int kFrames = 8;  // a moving sequence, cycled
constexpr int kFps = 30;

int KbpsFor(int width, int height) {
  return static_cast<int>(width * static_cast<int64_t>(height) * kFps / 10 / 1000);
}

std::vector<std::vector<uint8_t>> MovingFrames(int width, int height) {
  std::vector<std::vector<uint8_t>> frames;
  for (int i = 0; i < kFrames; ++i) frames.push_back(BenchFrame(width, height, 3 * i));
  return frames;
}

void BM_WinVideoEncoderEncode(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  const auto frames = MovingFrames(width, height);
  vistrel::WinVideoEncoder encoder;
  if (!encoder.Initialize(width, height, kFps, KbpsFor(width, height))) {
    state.SkipWithError("encoder did not initialise");
    return;
  }
  int64_t bytes = 0;
  vistrel::WinVideoEncoder::SetEncodedFrameCallback(
      &encoder, [&](const vistrel::EncodedFrame& f) { bytes += f.size; });
  int64_t n = 0;
  for (auto _ : state) {
    const auto& frame = frames[n % kFrames];
    encoder.Encode(frame.data(), width * 4, width, height, n * 33333, n == 0);
    ++n;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["bytes/frame"] = static_cast<double>(bytes) / static_cast<double>(n);
}

void BM_OpenH264Direct(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  std::vector<std::vector<uint8_t>> planes;
  for (const auto& frame : MovingFrames(width, height)) {
    std::vector<uint8_t> i420(static_cast<size_t>(width) * height * 3 / 2);
    uint8_t* u = i420.data() + width * height;
    uint8_t* v = u + width * height / 4;
    libyuv::ARGBToI420(frame.data(), width * 4, i420.data(), width, u, width / 2, v, width / 2,
                       width, height);
    planes.push_back(std::move(i420));
  }
  ISVCEncoder* encoder = nullptr;
  WelsCreateSVCEncoder(&encoder);
  int quiet = WELS_LOG_QUIET;
  encoder->SetOption(ENCODER_OPTION_TRACE_LEVEL, &quiet);
  SEncParamExt params;
  encoder->GetDefaultParams(&params);
  params.iUsageType = CAMERA_VIDEO_REAL_TIME;
  params.iPicWidth = width;
  params.iPicHeight = height;
  params.iTargetBitrate = KbpsFor(width, height) * 1000;
  params.iRCMode = RC_BITRATE_MODE;
  params.fMaxFrameRate = kFps;
  params.bEnableFrameSkip = false;
  params.iMultipleThreadIdc = 1;
  params.sSpatialLayers[0].iVideoWidth = width;
  params.sSpatialLayers[0].iVideoHeight = height;
  params.sSpatialLayers[0].fFrameRate = kFps;
  params.sSpatialLayers[0].iSpatialBitrate = params.iTargetBitrate;
  params.sSpatialLayers[0].uiProfileIdc = PRO_BASELINE;
  encoder->InitializeExt(&params);
  SSourcePicture picture{};
  picture.iColorFormat = videoFormatI420;
  picture.iPicWidth = width;
  picture.iPicHeight = height;
  picture.iStride[0] = width;
  picture.iStride[1] = picture.iStride[2] = width / 2;
  int64_t n = 0;
  for (auto _ : state) {
    uint8_t* data = planes[n % kFrames].data();
    picture.pData[0] = data;
    picture.pData[1] = data + width * height;
    picture.pData[2] = data + width * height * 5 / 4;
    picture.uiTimeStamp = n * 33;
    SFrameBSInfo info{};
    encoder->EncodeFrame(&picture, &info);
    benchmark::DoNotOptimize(info.iFrameSizeInBytes);
    ++n;
  }
  encoder->Uninitialize();
  WelsDestroySVCEncoder(encoder);
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_WinVideoEncoderEncode)
    ->Name("H264Encode/WinVideoEncoder")
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenH264Direct)
    ->Name("H264Encode/openh264_direct_I420")
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond);
