// Stands in for the input injector until it is built: events are dropped.
#include "media/media_factories.h"

namespace vistrel {
namespace {

class UnbuiltInputInjector final : public IInputInjector {
 public:
  void SetTargetWindow(uint32_t) override {}
  void SetTargetRegion(int32_t, int32_t, int32_t, int32_t, int32_t) override {}
  void InjectEvent(const std::string&) override {}
};

}  // namespace

std::unique_ptr<IInputInjector> CreateWinInputInjector() {
  return std::make_unique<UnbuiltInputInjector>();
}

}  // namespace vistrel
