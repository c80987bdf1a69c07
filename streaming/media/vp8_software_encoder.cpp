#include "media/vp8_software_encoder.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>

#include "media/bgra_to_i420.h"
#include "media/media_factories.h"

namespace vistrel {

void ApplyVp8Settings(vpx_codec_enc_cfg_t& cfg, int32_t width, int32_t height, int32_t fps,
                      int32_t bitrateKbps) {
  cfg.g_threads = 4;
  cfg.g_w = static_cast<unsigned>(width);
  cfg.g_h = static_cast<unsigned>(height);
  cfg.g_timebase = {1, 1000000};  // time stamps in microseconds
  cfg.g_error_resilient = 1;
  cfg.g_lag_in_frames = 0;
  cfg.rc_end_usage = VPX_VBR;
  cfg.rc_target_bitrate = static_cast<unsigned>(bitrateKbps);
  cfg.rc_min_quantizer = 2;
  cfg.rc_max_quantizer = 56;
  cfg.rc_undershoot_pct = 95;
  cfg.rc_overshoot_pct = 15;
  cfg.rc_buf_sz = 1000;
  cfg.rc_buf_initial_sz = 500;
  cfg.rc_buf_optimal_sz = 600;
  cfg.kf_min_dist = 0;
  // In 64 bits: ten times a 32-bit rate overflows int32, and beyond the member's range it saturates.
  cfg.kf_max_dist = static_cast<unsigned>(std::clamp<int64_t>(int64_t{fps} * 10, 0, UINT_MAX));
}

Vp8SoftwareEncoder::~Vp8SoftwareEncoder() { Shutdown(); }

bool Vp8SoftwareEncoder::Initialize(int32_t width, int32_t height, int32_t fps,
                                    int32_t bitrateKbps) {
  if (initialized) return true;
  vpx_codec_enc_cfg_t cfg;
  vpx_codec_err_t result = vpx_codec_enc_config_default(vpx_codec_vp8_cx(), &cfg, 0);
  if (result != VPX_CODEC_OK) {
    std::fprintf(stderr, "[VSL-VP8] Config default failed: %s\n", vpx_codec_err_to_string(result));
    return false;
  }
  ApplyVp8Settings(cfg, width, height, fps, bitrateKbps);
  // Below one frame a second the key-frame distance would be 0 or wrap around.
  result =
      fps < 1 ? VPX_CODEC_INVALID_PARAM : vpx_codec_enc_init(&codec, vpx_codec_vp8_cx(), &cfg, 0);
  if (result != VPX_CODEC_OK) {
    std::fprintf(stderr, "[VSL-VP8] Encoder init failed: %s\n", vpx_codec_err_to_string(result));
    return false;
  }
  vpx_codec_control(&codec, VP8E_SET_CPUUSED, 8);
  vpx_codec_control(&codec, VP8E_SET_STATIC_THRESHOLD, 300);
  vpx_codec_control(&codec, VP8E_SET_SHARPNESS, 0);
  vpx_codec_control(&codec, VP8E_SET_MAX_INTRA_BITRATE_PCT, 300);
  initialized = true;
  std::fprintf(stderr, "[VSL-VP8] VP8 software encoder initialized %dx%d@%dfps %dkbps\n", width,
               height, fps, bitrateKbps);
  return true;
}

bool Vp8SoftwareEncoder::Encode(const uint8_t* bgra, int32_t srcStride, int32_t width,
                                int32_t height, int64_t timestampUs, bool forceKeyframe) {
  if (!initialized) return false;
  // No pixels, or an image libvpx cannot allocate, fails as a refused frame does.
  vpx_codec_err_t result = VPX_CODEC_INVALID_PARAM;
  vpx_image_t image;
  if (bgra != nullptr) {
    result = VPX_CODEC_MEM_ERROR;
    if (vpx_img_alloc(&image, VPX_IMG_FMT_I420, static_cast<unsigned>(width),
                      static_cast<unsigned>(height), 16) != nullptr) {
      image.range = VPX_CR_STUDIO_RANGE;
      BgraToI420(bgra, srcStride, image.planes[VPX_PLANE_Y], image.stride[VPX_PLANE_Y],
                 image.planes[VPX_PLANE_U], image.stride[VPX_PLANE_U], image.planes[VPX_PLANE_V],
                 image.stride[VPX_PLANE_V], width, height);
      result = vpx_codec_encode(&codec, &image, timestampUs, 1,
                                forceKeyframe ? VPX_EFLAG_FORCE_KF : 0, VPX_DL_REALTIME);
      vpx_img_free(&image);
    }
  }
  if (result != VPX_CODEC_OK) {
    std::fprintf(stderr, "[VSL-VP8] Encode error: %s\n", vpx_codec_err_to_string(result));
    return false;
  }

  vpx_codec_iter_t iterator = nullptr;
  while (const vpx_codec_cx_pkt_t* packet = vpx_codec_get_cx_data(&codec, &iterator)) {
    if (packet->kind != VPX_CODEC_CX_FRAME_PKT) continue;
    Deliver({static_cast<const uint8_t*>(packet->data.frame.buf),
             static_cast<int32_t>(packet->data.frame.sz), timestampUs,
             (packet->data.frame.flags & VPX_FRAME_IS_KEY) != 0});
  }
  return true;
}

void Vp8SoftwareEncoder::Deliver(const EncodedFrame& frame) {
  EncodedFrameCallback callback;
  {
    std::lock_guard lock(callbackMutex);
    callback = frameCallback;
  }
  if (callback) callback(frame);
}

void Vp8SoftwareEncoder::Shutdown() {
  if (initialized.exchange(false)) vpx_codec_destroy(&codec);
}

void Vp8SoftwareEncoder::SetEncodedFrameCallback(IVideoEncoder* encoder,
                                                 EncodedFrameCallback callback) {
  auto* vp8 = dynamic_cast<Vp8SoftwareEncoder*>(encoder);
  if (vp8 == nullptr) return;
  std::lock_guard lock(vp8->callbackMutex);
  vp8->frameCallback = std::move(callback);
}

std::unique_ptr<IVideoEncoder> CreateVp8SoftwareEncoder() {
  return std::make_unique<Vp8SoftwareEncoder>();
}

void SetVp8EncoderFrameCallback(IVideoEncoder* encoder, EncodedFrameCallback callback) {
  Vp8SoftwareEncoder::SetEncodedFrameCallback(encoder, std::move(callback));
}

}  // namespace vistrel
