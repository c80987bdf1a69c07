// Frames of a window or a screen region, and system audio, from the platform.
#pragma once

#include <cstdint>
#include <functional>

namespace vistrel {

// A rectangle of the screen in pixels: the docked editor window a region capture grabs.
struct ScreenRegion {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

class ICaptureSource {
 public:
  // One video frame. Pixels are 4 bytes each (blue, green, red, ignored), rows top to bottom.
  // data points into the capture object's reusable buffer: valid only during the callback.
  struct FrameData {
    const uint8_t* data = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
    int64_t timestampUs = 0;
  };

  // One packet of system audio: frames x channels interleaved floats, valid only during the callback.
  struct AudioData {
    const float* samples = nullptr;
    uint32_t frames = 0;
    int32_t channels = 0;
    int32_t sampleRate = 0;
    int64_t timestampUs = 0;
  };

  using FrameCallback = std::function<void(const FrameData&)>;
  using AudioCallback = std::function<void(const AudioData&)>;

  // Stops any running capture first.
  virtual ~ICaptureSource() = default;

  // Grabs the window about fps times a second on a thread of the object's own; width and height
  // are a size hint only. False (the callback dropped) when a capture already runs.
  virtual bool StartCapture(uint32_t window, int32_t fps, int32_t width, int32_t height,
                            FrameCallback onFrame) = 0;
  virtual bool StartRegionCapture(const ScreenRegion& region, int32_t fps, int32_t width,
                                  int32_t height, FrameCallback onFrame) = 0;
  // Takes effect at the next start; a start with a callback set also delivers system audio.
  virtual void SetAudioCallback(AudioCallback onAudio) = 0;
  // Returns once the capture and audio threads have ended: no callback runs afterwards.
  virtual void StopCapture() = 0;
  virtual bool IsCapturing() = 0;
};

}  // namespace vistrel
