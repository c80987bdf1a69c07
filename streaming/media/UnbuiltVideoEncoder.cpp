// Stands in for the H.264 encoder until it is built: it never initialises, so the start-up probe
// reports H.264 unavailable.
#include "media/MediaFactories.h"

namespace vistrel {
namespace {

class UnbuiltVideoEncoder final : public IVideoEncoder {
 public:
  bool Initialize(int32_t, int32_t, int32_t, int32_t) override { return false; }
  bool Encode(const uint8_t*, int32_t, int32_t, int32_t, int64_t, bool) override { return false; }
  void Flush() override {}
  void Shutdown() override {}
  bool IsInitialized() override { return false; }
  bool IsSoftwareEncoder() override { return false; }
};

}  // namespace

std::unique_ptr<IVideoEncoder> CreateWinVideoEncoder() {
  return std::make_unique<UnbuiltVideoEncoder>();
}

// No object is ever of the H.264 class yet, so no callback is installed.
void SetWinVideoEncoderFrameCallback(IVideoEncoder*, EncodedFrameCallback) {}

}  // namespace vistrel
