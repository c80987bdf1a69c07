// VP8 encode time per frame with the encoder's own settings, at the bit rate the frame path picks
// for each size. Reference: libvpx encoding the same frames, already in I420, with the same settings,
// so the difference is our conversion and per-frame image.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_frames.h"
#include "media/bgra_to_i420.h"
#include "media/media_factories.h"
#include "media/vp8_software_encoder.h"

namespace {

constexpr int kFps = 30;
constexpr int kFrames = 30;  // a second of moving pictures, encoded in a loop

std::vector<std::vector<uint8_t>> Clip(int width, int height) {
  std::vector<std::vector<uint8_t>> frames;
  for (int i = 0; i < kFrames; ++i) frames.push_back(BenchFrame(width, height, 3 * i));
  return frames;
}

void BM_Vp8SoftwareEncoder(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  const int kbps = static_cast<int>(state.range(2));
  const auto clip = Clip(width, height);
  auto encoder = vistrel::CreateVp8SoftwareEncoder();
  int64_t bytes = 0;
  vistrel::SetVp8EncoderFrameCallback(
      encoder.get(), [&bytes](const vistrel::EncodedFrame& f) { bytes += f.size; });
  if (!encoder->Initialize(width, height, kFps, kbps)) return state.SkipWithError("init failed");
  int64_t n = 0;
  for (auto _ : state) {
    const auto& frame = clip[n % kFrames];
    if (!encoder->Encode(frame.data(), width * 4, width, height, n * 1000000 / kFps, false)) {
      return state.SkipWithError("encode failed");
    }
    ++n;
  }
  state.counters["kbit_per_frame"] = benchmark::Counter(bytes * 8.0 / 1000 / n);
}

void BM_LibvpxI420(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  const int kbps = static_cast<int>(state.range(2));
  std::vector<vpx_image_t> images(kFrames);
  const auto clip = Clip(width, height);
  for (int i = 0; i < kFrames; ++i) {
    vpx_img_alloc(&images[i], VPX_IMG_FMT_I420, width, height, 16);
    vistrel::BgraToI420(clip[i].data(), width * 4, images[i].planes[0], images[i].stride[0],
                        images[i].planes[1], images[i].stride[1], images[i].planes[2],
                        images[i].stride[2], width, height);
  }
  vpx_codec_enc_cfg_t cfg;
  vpx_codec_enc_config_default(vpx_codec_vp8_cx(), &cfg, 0);
  vistrel::ApplyVp8Settings(cfg, width, height, kFps, kbps);
  vpx_codec_ctx_t codec;
  vpx_codec_enc_init(&codec, vpx_codec_vp8_cx(), &cfg, 0);
  vpx_codec_control(&codec, VP8E_SET_CPUUSED, 8);
  vpx_codec_control(&codec, VP8E_SET_STATIC_THRESHOLD, 300);
  vpx_codec_control(&codec, VP8E_SET_SHARPNESS, 0);
  vpx_codec_control(&codec, VP8E_SET_MAX_INTRA_BITRATE_PCT, 300);
  int64_t n = 0, bytes = 0;
  for (auto _ : state) {
    vpx_codec_encode(&codec, &images[n % kFrames], n * 1000000 / kFps, 1, 0, VPX_DL_REALTIME);
    vpx_codec_iter_t iterator = nullptr;
    while (const vpx_codec_cx_pkt_t* packet = vpx_codec_get_cx_data(&codec, &iterator)) {
      if (packet->kind == VPX_CODEC_CX_FRAME_PKT) bytes += packet->data.frame.sz;
    }
    ++n;
  }
  state.counters["kbit_per_frame"] = benchmark::Counter(bytes * 8.0 / 1000 / n);
  vpx_codec_destroy(&codec);
  for (auto& image : images) vpx_img_free(&image);
}

// Width, height, and the bit rate the frame path gives that size at 30 fps.
BENCHMARK(BM_Vp8SoftwareEncoder)
    ->Args({1280, 720, 4000})
    ->Args({1920, 1080, 6220})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_LibvpxI420)
    ->Args({1280, 720, 4000})
    ->Args({1920, 1080, 6220})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
