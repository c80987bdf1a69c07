// H.264 through a Media Foundation encoder transform: the first one, in Media Foundation's order,
// that takes NV12 in, gives H.264 out and accepts the size, rate and bit rate.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <vector>

#include "media/video_encoder.h"
#include "winapi/mftransform.h"

namespace vistrel {

// True when an IDR slice follows a 4-byte start code somewhere in the Annex B bytes.
bool ContainsIdrSlice(const uint8_t* data, size_t length);

class WinVideoEncoder final : public IVideoEncoder {
 public:
  WinVideoEncoder() = default;
  WinVideoEncoder(const WinVideoEncoder&) = delete;
  WinVideoEncoder& operator=(const WinVideoEncoder&) = delete;
  ~WinVideoEncoder() override;

  bool Initialize(int32_t width, int32_t height, int32_t fps, int32_t bitrateKbps) override;
  bool Encode(const uint8_t* bgra, int32_t srcStride, int32_t width, int32_t height,
              int64_t timestampUs, bool forceKeyframe) override;
  // Drains the transform; what comes out carries time stamp 0.
  void Flush() override;
  void Shutdown() override;
  bool IsInitialized() override { return initialized; }
  bool IsSoftwareEncoder() override { return false; }

  // Installs the callback when encoder is a WinVideoEncoder; otherwise the callback is dropped.
  static void SetEncodedFrameCallback(IVideoEncoder* encoder, EncodedFrameCallback callback);

 private:
  HRESULT CreateVideoType(REFGUID subtype, IMFMediaType** type) const;
  bool NegotiateWith(IMFActivate* activate, uint32_t index, int32_t bitrateKbps);
  void AdoptNegotiatedStride();
  void DrainOutput(int64_t timestampUs);
  void Deliver(IMFSample* sample, int64_t timestampUs);

  IMFTransform* transform = nullptr;
  std::atomic<bool> initialized{false};
  int32_t encWidth = 0;
  int32_t encHeight = 0;
  int32_t fps = 30;
  int32_t stride = 0;
  std::vector<uint8_t> nv12;
  std::mutex callbackMutex;
  EncodedFrameCallback frameCallback;
};

}  // namespace vistrel
