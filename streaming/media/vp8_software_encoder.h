// VP8 in software with libvpx, real-time mode: BGRA frames converted to I420 and encoded.
#pragma once

#include <vpx/vp8cx.h>
#include <vpx/vpx_encoder.h>

#include <atomic>
#include <mutex>

#include "media/video_encoder.h"

namespace vistrel {

// Overwrites in cfg, which holds libvpx's defaults, the members that this encoder sets.
void ApplyVp8Settings(vpx_codec_enc_cfg_t& cfg, int32_t width, int32_t height, int32_t fps,
                      int32_t bitrateKbps);

class Vp8SoftwareEncoder final : public IVideoEncoder {
 public:
  Vp8SoftwareEncoder() = default;
  ~Vp8SoftwareEncoder() override;
  Vp8SoftwareEncoder(const Vp8SoftwareEncoder&) = delete;
  Vp8SoftwareEncoder& operator=(const Vp8SoftwareEncoder&) = delete;

  bool Initialize(int32_t width, int32_t height, int32_t fps, int32_t bitrateKbps) override;
  bool Encode(const uint8_t* bgra, int32_t srcStride, int32_t width, int32_t height,
              int64_t timestampUs, bool forceKeyframe) override;
  void Flush() override {}
  void Shutdown() override;
  bool IsInitialized() override { return initialized; }
  bool IsSoftwareEncoder() override { return true; }

  // Installs callback when encoder is a Vp8SoftwareEncoder; otherwise drops it.
  static void SetEncodedFrameCallback(IVideoEncoder* encoder, EncodedFrameCallback callback);

 private:
  void Deliver(const EncodedFrame& frame);

  vpx_codec_ctx_t codec{};
  std::atomic<bool> initialized{false};
  std::mutex callbackMutex;
  EncodedFrameCallback frameCallback;
};

}  // namespace vistrel
