// Media types: attribute stores that describe a stream's format.
#include <new>

#include "mf_attributes.h"

namespace winapi_impl {
namespace {

class MediaType final : public AttributesObject<IMFMediaType> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IMFAttributes || iid == IID_IMFMediaType) {
      return HandOut(static_cast<IMFMediaType*>(this), object);
    }
    return NoInterface(object);
  }
};

}  // namespace
}  // namespace winapi_impl

HRESULT MFCreateMediaType(IMFMediaType** type) {
  if (!type) return E_POINTER;
  *type = new (std::nothrow) winapi_impl::MediaType();
  return *type ? S_OK : E_OUTOFMEMORY;
}
