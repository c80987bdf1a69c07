// Kernel objects behind HANDLE values. A handle is a key into one process-wide table; a lookup
// hands out shared ownership, so an object closed on one thread stays alive for a call that is
// still using it on another.
#pragma once

#include <memory>

#include "winapi/base.h"

namespace winapi_impl {

class KernelObject {
 public:
  virtual ~KernelObject() = default;
  // Called once when the last handle to the object is closed; ends pending operations.
  virtual void OnClose() {}
  // Waitable objects override both; Wait returns WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED and takes
  // INFINITE for no time-out.
  virtual bool IsWaitable() const { return false; }
  virtual DWORD Wait(DWORD /*milliseconds*/) { return 0xFFFFFFFFu; }
};

HANDLE RegisterHandle(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);

template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}

// Sets the thread's last error and returns the given result, for one-line failure returns.
template <class R>
R Fail(DWORD error, R result) {
  SetLastError(error);
  return result;
}

}  // namespace winapi_impl
