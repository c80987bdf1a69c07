// Browser input events turned into platform input for a window or a screen region.
#pragma once

#include <cstdint>
#include <string>

namespace vistrel {

class IInputInjector {
 public:
  virtual ~IInputInjector() = default;

  // Window mode: later events go to that window.
  virtual void SetTargetWindow(uint32_t window) = 0;
  // Region mode: later events go to that screen rectangle. processId is the editor's.
  virtual void SetTargetRegion(int32_t x, int32_t y, int32_t width, int32_t height,
                               int32_t processId) = 0;
  // eventJson: one input event of the page, a JSON object text.
  virtual void InjectEvent(const std::string& eventJson) = 0;
};

}  // namespace vistrel
