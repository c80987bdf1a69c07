// The page's input events as window messages posted to the captured window, or as SendInput over
// the screen for a captured region.
#pragma once

#include <mutex>

#include "media/input_injector.h"
#include "winapi/input.h"

namespace vistrel {

// A number of the page as int32: truncated toward zero, out-of-range values clamped, NaN as 0.
int32_t ToInt32(double value);
// The absolute SendInput coordinate (0..65535 over size pixels) that lands on pixel.
LONG NormalisedCoordinate(int32_t pixel, int32_t size);

class WinInputInjector final : public IInputInjector {
 public:
  void SetTargetWindow(uint32_t window) override;
  void SetTargetRegion(int32_t x, int32_t y, int32_t w, int32_t h, int32_t pid) override;
  void InjectEvent(const std::string& json) override;

 private:
  // Replaced whole under the mutex: an event sees the old target or the new one, never a mix.
  struct Target {
    HWND target = nullptr;
    bool regionMode = false;
    int32_t regionX = 0;
    int32_t regionY = 0;
    int32_t regionW = 0;
    int32_t regionH = 0;
  };

  Target CurrentTarget();
  static void InjectIntoWindow(HWND window, const std::string& type, const std::string& json,
                               int32_t x, int32_t y);
  static void InjectIntoRegion(const Target& target, const std::string& type,
                               const std::string& json, int32_t x, int32_t y);

  std::mutex targetMutex;
  Target current;
};

}  // namespace vistrel
