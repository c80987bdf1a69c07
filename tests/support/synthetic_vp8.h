// Real VP8 frames for media tests: libvpx encoding a synthetic picture in real-time mode.
#pragma once

#include <vpx/vp8cx.h>
#include <vpx/vpx_encoder.h>

#include "synthetic_picture.h"

#include <cstddef>
#include <stdexcept>
#include <vector>

class SyntheticVp8Encoder {
 public:
  SyntheticVp8Encoder(int width, int height, int fps, int bitrateKbps) : picture(width, height) {
    vpx_codec_enc_cfg_t config;
    if (vpx_codec_enc_config_default(vpx_codec_vp8_cx(), &config, 0) != VPX_CODEC_OK)
      throw std::runtime_error("libvpx configuration failed");
    config.g_w = unsigned(width);
    config.g_h = unsigned(height);
    config.g_timebase = {1, fps};
    config.rc_target_bitrate = unsigned(bitrateKbps);
    config.rc_end_usage = VPX_CBR;
    config.g_lag_in_frames = 0;
    config.g_error_resilient = VPX_ERROR_RESILIENT_DEFAULT;
    config.kf_mode = VPX_KF_DISABLED;  // key frames only when asked
    if (vpx_codec_enc_init(&codec, vpx_codec_vp8_cx(), &config, 0) != VPX_CODEC_OK)
      throw std::runtime_error("libvpx initialisation failed");
    vpx_img_wrap(&image, VPX_IMG_FMT_I420, unsigned(width), unsigned(height), 1, picture.Y());
  }
  ~SyntheticVp8Encoder() { vpx_codec_destroy(&codec); }
  SyntheticVp8Encoder(const SyntheticVp8Encoder&) = delete;
  SyntheticVp8Encoder& operator=(const SyntheticVp8Encoder&) = delete;

  // The next frame; empty if the encoder dropped it.
  std::vector<std::byte> Encode(bool keyframe = false) {
    picture.Paint(frame);
    if (vpx_codec_encode(&codec, &image, frame++, 1, keyframe ? VPX_EFLAG_FORCE_KF : 0,
                         VPX_DL_REALTIME) != VPX_CODEC_OK)
      throw std::runtime_error("libvpx encoding failed");
    std::vector<std::byte> out;
    vpx_codec_iter_t iter = nullptr;
    while (const vpx_codec_cx_pkt_t* packet = vpx_codec_get_cx_data(&codec, &iter)) {
      if (packet->kind != VPX_CODEC_CX_FRAME_PKT) continue;
      auto* bytes = static_cast<const std::byte*>(packet->data.frame.buf);
      out.insert(out.end(), bytes, bytes + packet->data.frame.sz);
    }
    return out;
  }

 private:
  SyntheticPicture picture;
  vpx_codec_ctx_t codec{};
  vpx_image_t image{};
  int frame = 0;
};
