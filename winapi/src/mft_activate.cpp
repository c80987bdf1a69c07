// Activation objects: they create their transform on first use and keep it until shut down.
#include <new>

#include "mf_attributes.h"
#include "mft_registry.h"

namespace winapi_impl {
namespace {

// Holds one reference of its own to the transform, separate from those ActivateObject hands out,
// so callers' pointers outlive a detach. The mutex guards the cached pointer.
class TransformActivate final : public AttributesObject<IMFActivate> {
 public:
  explicit TransformActivate(std::shared_ptr<TransformRegistration> registration)
      : registration(std::move(registration)) {
    // The parameter shadows the member and has been moved from by now, so this-> is needed to
    // reach the stored registration.
    if (this->registration->friendlyName) {
      store.SetString(MFT_FRIENDLY_NAME_Attribute, this->registration->friendlyName->c_str());
    }
  }
  ~TransformActivate() override { DetachObject(); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IMFAttributes || iid == IID_IMFActivate) {
      return HandOut(static_cast<IMFActivate*>(this), object);
    }
    return NoInterface(object);
  }

  HRESULT STDMETHODCALLTYPE ActivateObject(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    std::lock_guard lock(mutex);
    if (!transform) {
      // A failure leaves the cache empty, so the next call tries again.
      HRESULT hr = registration->CreateTransform(&transform);
      if (FAILED(hr)) return hr;
      // The caller then gets success with *object still null.
      if (!transform) return S_OK;
    }
    return transform->QueryInterface(iid, object);
  }

  HRESULT STDMETHODCALLTYPE ShutdownObject() override {
    // The hook runs before the transform is released and outside the mutex.
    registration->OnShutdownObject();
    return DetachObject();
  }

  // Can be called repeatedly: with nothing cached it does nothing, and a later ActivateObject
  // creates a new transform.
  HRESULT STDMETHODCALLTYPE DetachObject() override {
    std::lock_guard lock(mutex);
    if (transform) transform->Release();
    transform = nullptr;
    return S_OK;
  }

 private:
  const std::shared_ptr<TransformRegistration> registration;
  std::mutex mutex;
  IMFTransform* transform = nullptr;
};

}  // namespace

IMFActivate* CreateTransformActivate(std::shared_ptr<TransformRegistration> registration) {
  return new (std::nothrow) TransformActivate(std::move(registration));
}

}  // namespace winapi_impl
