// Reference counting for the COM objects of this layer. The derived class answers QueryInterface,
// usually through HandOut.
#pragma once

#include <atomic>

#include "winapi/com.h"

namespace winapi_impl {

template <class... Interfaces>
class ComObject : public Interfaces... {
 public:
  ComObject() = default;
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  ULONG STDMETHODCALLTYPE AddRef() override {
    return refs.fetch_add(1, std::memory_order_relaxed) + 1;
  }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~ComObject() = default;

  // Hands out one more reference through the given interface of this object.
  template <class Interface>
  HRESULT HandOut(Interface* self, void** object) {
    self->AddRef();
    *object = self;
    return S_OK;
  }

 private:
  std::atomic<ULONG> refs{1};
};

// QueryInterface's refusal, with the out-pointer cleared as callers expect.
inline HRESULT NoInterface(void** object) {
  if (object) *object = nullptr;
  return object ? E_NOINTERFACE : E_POINTER;
}

}  // namespace winapi_impl
