// Samples: media buffers with a time, a duration and attributes.
#include <cstring>
#include <new>
#include <optional>

#include "mf_attributes.h"

namespace winapi_impl {
namespace {

class Sample final : public AttributesObject<IMFSample> {
 public:
  ~Sample() override {
    for (IMFMediaBuffer* buffer : buffers) buffer->Release();
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IMFAttributes || iid == IID_IMFSample) {
      return HandOut(static_cast<IMFSample*>(this), object);
    }
    return NoInterface(object);
  }

  HRESULT STDMETHODCALLTYPE GetSampleTime(LONGLONG* value) override {
    return Read(time, value, MF_E_NO_SAMPLE_TIMESTAMP);
  }
  HRESULT STDMETHODCALLTYPE SetSampleTime(LONGLONG value) override {
    std::lock_guard lock(mutex);
    time = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetSampleDuration(LONGLONG* value) override {
    return Read(duration, value, MF_E_NO_SAMPLE_DURATION);
  }
  HRESULT STDMETHODCALLTYPE SetSampleDuration(LONGLONG value) override {
    std::lock_guard lock(mutex);
    duration = value;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetBufferCount(DWORD* count) override {
    if (!count) return E_POINTER;
    std::lock_guard lock(mutex);
    *count = static_cast<DWORD>(buffers.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetBufferByIndex(DWORD index, IMFMediaBuffer** buffer) override {
    if (!buffer) return E_POINTER;
    std::lock_guard lock(mutex);
    if (index >= buffers.size()) return E_INVALIDARG;
    *buffer = buffers[index];
    (*buffer)->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddBuffer(IMFMediaBuffer* buffer) override {
    if (!buffer) return E_POINTER;
    std::lock_guard lock(mutex);
    buffer->AddRef();
    buffers.push_back(buffer);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE ConvertToContiguousBuffer(IMFMediaBuffer** buffer) override {
    if (!buffer) return E_POINTER;
    *buffer = nullptr;
    std::lock_guard lock(mutex);
    if (buffers.empty()) return E_UNEXPECTED;
    if (buffers.size() > 1) {
      HRESULT hr = JoinBuffers();
      if (FAILED(hr)) return hr;
    }
    *buffer = buffers.front();
    (*buffer)->AddRef();
    return S_OK;
  }

 private:
  HRESULT Read(const std::optional<LONGLONG>& field, LONGLONG* value, HRESULT missing) {
    if (!value) return E_POINTER;
    std::lock_guard lock(mutex);
    if (!field) return missing;
    *value = *field;
    return S_OK;
  }

  // Replaces the buffers with one that holds their valid bytes in order.
  HRESULT JoinBuffers() {
    uint64_t total = 0;
    for (IMFMediaBuffer* part : buffers) {
      DWORD length = 0;
      part->GetCurrentLength(&length);
      total += length;
    }
    if (total > 0xFFFFFFFFu) return E_OUTOFMEMORY;
    IMFMediaBuffer* joined = nullptr;
    HRESULT hr = MFCreateMemoryBuffer(static_cast<DWORD>(total), &joined);
    if (FAILED(hr)) return hr;
    BYTE* out = nullptr;
    joined->Lock(&out, nullptr, nullptr);
    for (IMFMediaBuffer* part : buffers) {
      BYTE* in = nullptr;
      DWORD length = 0;
      part->Lock(&in, nullptr, &length);
      if (length) std::memcpy(out, in, length);
      out += length;
      part->Unlock();
      part->Release();
    }
    joined->Unlock();
    joined->SetCurrentLength(static_cast<DWORD>(total));
    buffers.assign(1, joined);
    return S_OK;
  }

  std::mutex mutex;
  std::vector<IMFMediaBuffer*> buffers;
  std::optional<LONGLONG> time;
  std::optional<LONGLONG> duration;
};

}  // namespace
}  // namespace winapi_impl

HRESULT MFCreateSample(IMFSample** sample) {
  if (!sample) return E_POINTER;
  *sample = new (std::nothrow) winapi_impl::Sample();
  return *sample ? S_OK : E_OUTOFMEMORY;
}
