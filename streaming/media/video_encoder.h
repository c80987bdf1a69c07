// Raw frames in, encoded frames out.
#pragma once

#include <cstdint>
#include <functional>

namespace vistrel {

// One unit of encoder output: an Annex B access unit (H.264) or one compressed frame (VP8).
// data points into the encoder's output buffer: valid only during the callback.
struct EncodedFrame {
  const uint8_t* data = nullptr;
  int32_t size = 0;
  int64_t timestampUs = 0;  // of the Encode call that delivered it; 0 when Flush delivered it
  bool keyframe = false;
};

// Called on the encoding thread inside Encode (or Flush), with no encoder lock held.
using EncodedFrameCallback = std::function<void(const EncodedFrame&)>;

class IVideoEncoder {
 public:
  // Releases the platform encoder as Shutdown does.
  virtual ~IVideoEncoder() = default;

  // True when ready. On an encoder already initialised: true at once, nothing changes (Shutdown first
  // to change size or rate). fps must be at least 1.
  virtual bool Initialize(int32_t width, int32_t height, int32_t fps, int32_t bitrateKbps) = 0;
  // bgra: 4 bytes a pixel (blue, green, red, ignored), rows stride bytes apart, top to bottom. Every
  // encoded frame produced goes to the encoded-frame callback before this returns.
  virtual bool Encode(const uint8_t* bgra, int32_t stride, int32_t width, int32_t height,
                      int64_t timestampUs, bool forceKeyframe) = 0;
  virtual void Flush() = 0;
  // The encoded-frame callback stays installed. Nothing happens on an encoder not initialised.
  virtual void Shutdown() = 0;
  virtual bool IsInitialized() = 0;
  virtual bool IsSoftwareEncoder() = 0;
};

}  // namespace vistrel
