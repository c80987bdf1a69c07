// Media buffers in system memory.
#include <memory>
#include <new>

#include "com_object.h"
#include "winapi/mediafoundation.h"

namespace winapi_impl {
namespace {

class MemoryBuffer final : public ComObject<IMFMediaBuffer> {
 public:
  MemoryBuffer(std::unique_ptr<BYTE[]> bytes, DWORD maxLength)
      : bytes(std::move(bytes)), maxLength(maxLength) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IMFMediaBuffer)
      return HandOut(static_cast<IMFMediaBuffer*>(this), object);
    return NoInterface(object);
  }

  HRESULT STDMETHODCALLTYPE Lock(BYTE** data, DWORD* max, DWORD* current) override {
    if (!data) return E_POINTER;
    *data = bytes.get();
    if (max) *max = maxLength;
    if (current) *current = currentLength;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Unlock() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetCurrentLength(DWORD* length) override {
    if (!length) return E_POINTER;
    *length = currentLength;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetCurrentLength(DWORD length) override {
    if (length > maxLength) return E_INVALIDARG;
    currentLength = length;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetMaxLength(DWORD* length) override {
    if (!length) return E_POINTER;
    *length = maxLength;
    return S_OK;
  }

 private:
  std::unique_ptr<BYTE[]> bytes;
  const DWORD maxLength;
  DWORD currentLength = 0;
};

}  // namespace
}  // namespace winapi_impl

// As on Windows, the bytes are not cleared.
HRESULT MFCreateMemoryBuffer(DWORD maxLength, IMFMediaBuffer** buffer) {
  if (!buffer) return E_POINTER;
  *buffer = nullptr;
  std::unique_ptr<BYTE[]> bytes(new (std::nothrow) BYTE[maxLength ? maxLength : 1]);
  if (!bytes) return E_OUTOFMEMORY;
  *buffer = new (std::nothrow) winapi_impl::MemoryBuffer(std::move(bytes), maxLength);
  return *buffer ? S_OK : E_OUTOFMEMORY;
}
