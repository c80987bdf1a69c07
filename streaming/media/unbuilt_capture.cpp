// Stands in for the window and region capture until it is built: nothing can be captured.
#include "media/media_factories.h"

namespace vistrel {
namespace {

class UnbuiltCapture final : public ICaptureSource {
 public:
  bool StartCapture(uint32_t, int32_t, int32_t, int32_t, FrameCallback) override { return false; }
  bool StartRegionCapture(const ScreenRegion&, int32_t, int32_t, int32_t, FrameCallback) override {
    return false;
  }
  void SetAudioCallback(AudioCallback) override {}
  void StopCapture() override {}
  bool IsCapturing() override { return false; }
};

}  // namespace

std::unique_ptr<ICaptureSource> CreateWinCapture() { return std::make_unique<UnbuiltCapture>(); }

}  // namespace vistrel
