// Event objects, manual or auto reset.
#pragma once

#include <condition_variable>
#include <mutex>

#include "kernel_object.h"

namespace winapi_impl {

class Event final : public KernelObject {
 public:
  Event(bool manualReset, bool initialState) : manualReset(manualReset), signalled(initialState) {}

  void Set();
  void Reset();
  bool IsWaitable() const override { return true; }
  // Returns at once if the event is already signalled. A successful wait clears an auto-reset
  // event; a timeout changes nothing.
  DWORD Wait(DWORD milliseconds) override;

 private:
  std::mutex mutex;
  std::condition_variable changed;
  const bool manualReset;
  // Guarded by mutex. It stays set until consumed, so a Set without waiters is not lost.
  bool signalled;
};

}  // namespace winapi_impl
