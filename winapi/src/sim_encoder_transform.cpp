// Encoder transforms that tests register: each wraps a transform over OpenH264 and departs from it
// where its description says, and keeps a log of what it was asked to do.
#include <atomic>
#include <map>
#include <mutex>
#include <new>

#include "com_object.h"
#include "h264_encoder_transform.h"
#include "mft_registry.h"
#include "winapi/codecapi.h"
#include "winapi/sim/mediafoundation.h"

namespace winapi_impl {
namespace {

struct SharedLog {
  std::atomic<LONG> activations{0}, shutdowns{0}, beginStreamings{0}, endStreamings{0}, drains{0},
      inputs{0}, forcedKeyFrames{0};
  std::atomic<LONGLONG> lastSampleTime{0}, lastSampleDuration{0};
  std::atomic<DWORD> lastOutputBufferSize{0};
};

class SimTransform final : public ComObject<IMFTransform, ICodecAPI> {
 public:
  SimTransform(const MFSimEncoderTransform& description, std::shared_ptr<SharedLog> log,
               IMFTransform* inner)
      : description(description), log(std::move(log)), inner(inner) {}
  ~SimTransform() override { inner->Release(); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IMFTransform)
      return HandOut(static_cast<IMFTransform*>(this), object);
    if (iid == IID_ICodecAPI && !description.withoutCodecApi)
      return HandOut(static_cast<ICodecAPI*>(this), object);
    return NoInterface(object);
  }

  HRESULT STDMETHODCALLTYPE GetOutputStreamInfo(DWORD stream,
                                                MFT_OUTPUT_STREAM_INFO* info) override {
    HRESULT hr = inner->GetOutputStreamInfo(stream, info);
    if (SUCCEEDED(hr) && description.providesSamples)
      info->dwFlags |= MFT_OUTPUT_STREAM_PROVIDES_SAMPLES;
    if (SUCCEEDED(hr) && description.statesNoOutputSize) info->cbSize = 0;
    return hr;
  }

  HRESULT STDMETHODCALLTYPE GetOutputAvailableType(DWORD stream, DWORD index,
                                                   IMFMediaType** type) override {
    return inner->GetOutputAvailableType(stream, index, type);
  }

  HRESULT STDMETHODCALLTYPE SetOutputType(DWORD stream, IMFMediaType* type, DWORD flags) override {
    if (FAILED(description.setOutputTypeResult)) return description.setOutputTypeResult;
    return inner->SetOutputType(stream, type, flags);
  }

  HRESULT STDMETHODCALLTYPE SetInputType(DWORD stream, IMFMediaType* type, DWORD flags) override {
    if (FAILED(description.setInputTypeResult)) return description.setInputTypeResult;
    if (!type || description.strideReport != MFSimStrideFixed)
      return inner->SetInputType(stream, type, flags);
    // This transform reads its input at its own stride, whatever the caller proposed.
    IMFMediaType* own = nullptr;
    HRESULT hr = MFCreateMediaType(&own);
    if (FAILED(hr)) return hr;
    type->CopyAllItems(own);
    own->SetUINT32(MF_MT_DEFAULT_STRIDE, description.reportedStride);
    hr = inner->SetInputType(stream, own, flags);
    own->Release();
    return hr;
  }

  HRESULT STDMETHODCALLTYPE GetInputCurrentType(DWORD stream, IMFMediaType** type) override {
    if (description.strideReport == MFSimNoCurrentInputType) {
      if (type) *type = nullptr;
      return MF_E_TRANSFORM_TYPE_NOT_SET;
    }
    HRESULT hr = inner->GetInputCurrentType(stream, type);
    if (SUCCEEDED(hr) && description.strideReport == MFSimStrideStated) {
      (*type)->SetUINT32(MF_MT_DEFAULT_STRIDE, description.reportedStride);
    }
    return hr;
  }

  HRESULT STDMETHODCALLTYPE ProcessMessage(MFT_MESSAGE_TYPE message, ULONG_PTR param) override {
    if (message == MFT_MESSAGE_NOTIFY_BEGIN_STREAMING) {
      ++log->beginStreamings;
      if (FAILED(description.beginStreamingResult)) return description.beginStreamingResult;
    }
    if (message == MFT_MESSAGE_NOTIFY_END_STREAMING) ++log->endStreamings;
    if (message == MFT_MESSAGE_COMMAND_DRAIN) ++log->drains;
    return inner->ProcessMessage(message, param);
  }

  HRESULT STDMETHODCALLTYPE ProcessInput(DWORD stream, IMFSample* sample, DWORD flags) override {
    ++log->inputs;
    LONGLONG value = 0;
    if (sample && SUCCEEDED(sample->GetSampleTime(&value))) log->lastSampleTime = value;
    if (sample && SUCCEEDED(sample->GetSampleDuration(&value))) log->lastSampleDuration = value;
    if (FAILED(description.processInputResult)) return description.processInputResult;
    return inner->ProcessInput(stream, sample, flags);
  }

  HRESULT STDMETHODCALLTYPE ProcessOutput(DWORD flags, DWORD count, MFT_OUTPUT_DATA_BUFFER* buffers,
                                          DWORD* status) override {
    if (FAILED(description.processOutputResult)) {
      inner->ProcessMessage(MFT_MESSAGE_COMMAND_FLUSH,
                            0);  // the frame is lost, as the failure says
      return description.processOutputResult;
    }
    if (!buffers || count != 1) return inner->ProcessOutput(flags, count, buffers, status);
    if (!description.providesSamples) {
      RecordBufferSize(buffers[0].pSample);
      return inner->ProcessOutput(flags, count, buffers, status);
    }
    return ProcessIntoOwnSample(flags, buffers, status);
  }

  HRESULT STDMETHODCALLTYPE SetValue(const GUID* api, VARIANT* value) override {
    if (api && value && *api == CODECAPI_AVEncVideoForceKeyFrame && value->vt == VT_UI4 &&
        value->ulVal != 0) {
      ++log->forcedKeyFrames;
    }
    ICodecAPI* codecApi = nullptr;
    HRESULT hr = inner->QueryInterface(IID_ICodecAPI, reinterpret_cast<void**>(&codecApi));
    if (FAILED(hr)) return hr;
    hr = codecApi->SetValue(api, value);
    codecApi->Release();
    return hr;
  }

 private:
  void RecordBufferSize(IMFSample* sample) {
    IMFMediaBuffer* buffer = nullptr;
    if (!sample || FAILED(sample->GetBufferByIndex(0, &buffer))) return;
    DWORD size = 0;
    buffer->GetMaxLength(&size);
    log->lastOutputBufferSize = size;
    buffer->Release();
  }

  HRESULT ProcessIntoOwnSample(DWORD flags, MFT_OUTPUT_DATA_BUFFER* buffers, DWORD* status) {
    MFT_OUTPUT_STREAM_INFO info{};
    HRESULT hr = inner->GetOutputStreamInfo(0, &info);
    if (FAILED(hr)) return hr;
    IMFSample* sample = nullptr;
    IMFMediaBuffer* buffer = nullptr;
    if (FAILED(hr = MFCreateSample(&sample))) return hr;
    if (FAILED(hr = MFCreateMemoryBuffer(info.cbSize, &buffer))) {
      sample->Release();
      return hr;
    }
    sample->AddBuffer(buffer);
    buffer->Release();
    MFT_OUTPUT_DATA_BUFFER own = buffers[0];
    own.pSample = sample;
    hr = inner->ProcessOutput(flags, 1, &own, status);
    if (FAILED(hr)) {
      sample->Release();
      return hr;
    }
    buffers[0].pSample = sample;
    buffers[0].dwStatus = own.dwStatus;
    return hr;
  }

  const MFSimEncoderTransform description;
  const std::shared_ptr<SharedLog> log;
  IMFTransform* const inner;
};

class SimRegistration final : public TransformRegistration {
 public:
  explicit SimRegistration(const MFSimEncoderTransform& given)
      : TransformRegistration(given.friendlyName ? std::optional<std::wstring>(given.friendlyName)
                                                 : std::nullopt),
        description(given),
        log(std::make_shared<SharedLog>()) {
    description.friendlyName = nullptr;  // the caller's text need not outlive the call
  }

  HRESULT CreateTransform(IMFTransform** transform) override {
    ++log->activations;
    if (FAILED(description.activateResult)) return description.activateResult;
    if (description.activateYieldsNull) return S_OK;
    IMFTransform* inner = nullptr;
    HRESULT hr = CreateH264EncoderTransform(&inner);
    if (FAILED(hr)) return hr;
    *transform = new (std::nothrow) SimTransform(description, log, inner);
    if (*transform) return S_OK;
    inner->Release();
    return E_OUTOFMEMORY;
  }

  void OnShutdownObject() override { ++log->shutdowns; }

  MFSimTransformLog Snapshot() const {
    return MFSimTransformLog{log->activations,         log->shutdowns,      log->beginStreamings,
                             log->endStreamings,       log->drains,         log->inputs,
                             log->forcedKeyFrames,     log->lastSampleTime, log->lastSampleDuration,
                             log->lastOutputBufferSize};
  }

 private:
  MFSimEncoderTransform description;
  const std::shared_ptr<SharedLog> log;
};

struct SimTransforms {
  std::mutex mutex;
  std::map<LONG, std::shared_ptr<SimRegistration>> byId;
  LONG nextId = 1;
};

SimTransforms& TheSimTransforms() {
  static SimTransforms transforms;
  return transforms;
}

}  // namespace
}  // namespace winapi_impl

using namespace winapi_impl;

LONG MFSim_RegisterEncoderTransform(const MFSimEncoderTransform* transform, BOOL aheadOfDefault) {
  if (!transform) return 0;
  auto registration = std::make_shared<SimRegistration>(*transform);
  LONG id;
  {
    SimTransforms& transforms = TheSimTransforms();
    std::lock_guard lock(transforms.mutex);
    id = transforms.nextId++;
    transforms.byId.emplace(id, registration);
  }
  RegisterEncoderTransform(registration, aheadOfDefault != FALSE);
  return id;
}

BOOL MFSim_GetTransformLog(LONG id, MFSimTransformLog* log) {
  if (!log) return FALSE;
  SimTransforms& transforms = TheSimTransforms();
  std::lock_guard lock(transforms.mutex);
  auto it = transforms.byId.find(id);
  if (it == transforms.byId.end()) return FALSE;
  *log = it->second->Snapshot();
  return TRUE;
}
