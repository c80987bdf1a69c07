#include "media/win_video_encoder.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "media/bgra_to_nv12.h"
#include "media/media_factories.h"
#include "winapi/codecapi.h"

namespace vistrel {
namespace {

constexpr DWORD kFallbackOutputBytes = 0x100000;  // for transforms that state no output size
constexpr int kFailureLogLimit = 5;

// Process-wide and never reset: Media Foundation is started once, and the failure lines are thinned
// across all encoder objects.
std::atomic<bool> mediaFoundationStarted{false};
std::atomic<int32_t> processInputFailureLogs{0};
std::atomic<int32_t> processOutputFailureLogs{0};

// One write per line, so that lines of other threads do not cut into it.
void Log(const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  if (length < 0) return;
  std::fwrite(line, 1, (std::min<size_t>)(static_cast<size_t>(length), sizeof(line) - 1), stderr);
}

// HRESULTs print as their 32-bit pattern whatever the width of long.
unsigned long Hex(HRESULT hr) { return static_cast<uint32_t>(hr); }

// Only the first few failures of one call are logged, each with how many came before it.
void LogThinnedFailure(std::atomic<int32_t>& logged, const char* call, HRESULT hr) {
  const int32_t count = logged;
  if (count >= kFailureLogLimit) return;
  Log("[VSL-Encoder] %s failed: 0x%lx (count=%d)\n", call, Hex(hr), count);
  logged = count + 1;
}

int32_t EvenAbove(int32_t value) {
  return static_cast<int32_t>((static_cast<uint32_t>(value) + 1u) & ~1u);
}

UINT64 Pack(int32_t high, int32_t low) {
  return (static_cast<UINT64>(static_cast<uint32_t>(high)) << 32) | static_cast<uint32_t>(low);
}

void LogAvailableOutputTypes(IMFTransform* transform) {
  for (DWORD j = 0; j < 8; ++j) {
    IMFMediaType* type = nullptr;
    if (FAILED(transform->GetOutputAvailableType(0, j, &type)) || !type) return;
    GUID subtype{};
    type->GetGUID(MF_MT_SUBTYPE, &subtype);
    UINT64 size = 0;
    if (FAILED(type->GetUINT64(MF_MT_FRAME_SIZE, &size))) size = 0;
    Log("[VSL-Encoder]   AvailOutType[%u]: subtype=%08lx-%04x-... %ux%u\n",
        static_cast<unsigned>(j), static_cast<unsigned long>(subtype.Data1),
        static_cast<unsigned>(subtype.Data2), static_cast<unsigned>(size >> 32),
        static_cast<unsigned>(size & 0xFFFFFFFFu));
    type->Release();
  }
}

}  // namespace

bool ContainsIdrSlice(const uint8_t* data, size_t length) {
  if (length <= 4) return false;
  for (size_t p = 0; p + 5 <= length; ++p) {
    if (data[p] == 0 && data[p + 1] == 0 && data[p + 2] == 0 && data[p + 3] == 1 &&
        (data[p + 4] & 0x1F) == 5) {
      return true;
    }
  }
  return false;
}

WinVideoEncoder::~WinVideoEncoder() { Shutdown(); }

bool WinVideoEncoder::Initialize(int32_t width, int32_t height, int32_t fps, int32_t bitrateKbps) {
  if (initialized) return true;
  if (fps < 1) return false;  // outside the contract: the sample duration divides by it

  if (!mediaFoundationStarted) {
    HRESULT hr = MFStartup(MF_VERSION, MFSTARTUP_FULL);
    if (FAILED(hr)) {
      Log("[VSL-Encoder] MFStartup failed: 0x%lx\n", Hex(hr));
      return false;
    }
    mediaFoundationStarted = true;
    Log("[VSL-Encoder] MFStartup OK (global, once)\n");
  }

  encWidth = EvenAbove(width);
  encHeight = EvenAbove(height);
  this->fps = fps;
  if (encWidth != width || encHeight != height) {
    Log("[VSL-Encoder] Aligned dimensions %dx%d -> %dx%d (H.264 even requirement)\n", width, height,
        encWidth, encHeight);
  }

  const MFT_REGISTER_TYPE_INFO input{MFMediaType_Video, MFVideoFormat_NV12};
  const MFT_REGISTER_TYPE_INFO output{MFMediaType_Video, MFVideoFormat_H264};
  IMFActivate** activates = nullptr;
  UINT32 count = 0;
  HRESULT hr =
      MFTEnumEx(MFT_CATEGORY_VIDEO_ENCODER,
                MFT_ENUM_FLAG_SYNCMFT | MFT_ENUM_FLAG_HARDWARE | MFT_ENUM_FLAG_SORTANDFILTER,
                &input, &output, &activates, &count);
  if (FAILED(hr) || count == 0) {
    if (activates) CoTaskMemFree(activates);
    Log("[VSL-Encoder] No H.264 MFT found, HW encoding unavailable\n");
    return false;
  }

  bool negotiated = false;
  for (UINT32 i = 0; i < count && !negotiated; ++i)
    negotiated = NegotiateWith(activates[i], i, bitrateKbps);
  for (UINT32 i = 0; i < count; ++i) activates[i]->Release();
  CoTaskMemFree(activates);
  if (!negotiated) {
    Log("[VSL-Encoder] All H.264 MFTs failed negotiation\n");
    return false;
  }

  AdoptNegotiatedStride();
  nv12.resize(static_cast<size_t>(encHeight) * static_cast<size_t>(stride) * 3 / 2);
  initialized = true;
  Log("[VSL-Encoder] H.264 encoder OK: src=%dx%d enc=%dx%d stride=%d bufSize=%zu @%dfps %dkbps\n",
      width, height, encWidth, encHeight, stride, nv12.size(), fps, bitrateKbps);
  return true;
}

// A video type of the encoded size and frame rate; output and input type share these.
HRESULT WinVideoEncoder::CreateVideoType(REFGUID subtype, IMFMediaType** type) const {
  HRESULT hr = MFCreateMediaType(type);
  if (FAILED(hr)) return hr;
  (*type)->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
  (*type)->SetGUID(MF_MT_SUBTYPE, subtype);
  (*type)->SetUINT64(MF_MT_FRAME_SIZE, Pack(encWidth, encHeight));
  (*type)->SetUINT64(MF_MT_FRAME_RATE, Pack(fps, 1));
  return S_OK;
}

// Activates one transform and sets it up for streaming; on any refusal the transform is given up.
bool WinVideoEncoder::NegotiateWith(IMFActivate* activate, uint32_t index, int32_t bitrateKbps) {
  LPWSTR name = nullptr;
  UINT32 nameLength = 0;
  if (FAILED(activate->GetAllocatedString(MFT_FRIENDLY_NAME_Attribute, &name, &nameLength)))
    name = nullptr;
  Log("[VSL-Encoder] Trying MFT[%u]: %ls (%dx%d)\n", static_cast<unsigned>(index),
      name ? name : L"(unknown)", encWidth, encHeight);
  if (name) CoTaskMemFree(name);

  if (transform) transform->Release();
  transform = nullptr;
  HRESULT hr = activate->ActivateObject(IID_IMFTransform, reinterpret_cast<void**>(&transform));
  if (FAILED(hr) || !transform) {
    Log("[VSL-Encoder]   ActivateObject failed: 0x%lx\n", Hex(hr));
    transform = nullptr;
    activate->ShutdownObject();
    return false;
  }

  LogAvailableOutputTypes(transform);

  auto giveUp = [&] {
    transform->Release();
    transform = nullptr;
    activate->ShutdownObject();
    return false;
  };

  IMFMediaType* outputType = nullptr;
  hr = CreateVideoType(MFVideoFormat_H264, &outputType);
  if (SUCCEEDED(hr)) {
    outputType->SetUINT32(MF_MT_AVG_BITRATE, static_cast<UINT32>(bitrateKbps) * 1000u);
    outputType->SetUINT32(MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive);
    hr = transform->SetOutputType(0, outputType, 0);
    outputType->Release();
  }
  if (FAILED(hr)) {
    Log("[VSL-Encoder]   SetOutputType %dx%d failed: 0x%lx\n", encWidth, encHeight, Hex(hr));
    return giveUp();
  }

  IMFMediaType* inputType = nullptr;
  hr = CreateVideoType(MFVideoFormat_NV12, &inputType);
  if (SUCCEEDED(hr)) {
    inputType->SetUINT32(MF_MT_DEFAULT_STRIDE, static_cast<UINT32>(encWidth));
    hr = transform->SetInputType(0, inputType, 0);
    inputType->Release();
  }
  if (FAILED(hr)) {
    Log("[VSL-Encoder]   SetInputType failed: 0x%lx\n", Hex(hr));
    return giveUp();
  }

  hr = transform->ProcessMessage(MFT_MESSAGE_NOTIFY_BEGIN_STREAMING, 0);
  if (FAILED(hr)) {
    Log("[VSL-Encoder]   BEGIN_STREAMING failed: 0x%lx\n", Hex(hr));
    return giveUp();
  }

  Log("[VSL-Encoder] Using BT.601 limited-range (Y 16-235)\n");
  return true;
}

// A stride narrower than the picture would make the rows overlap and run past the buffer, so only a
// stride of at least the width is taken.
void WinVideoEncoder::AdoptNegotiatedStride() {
  stride = encWidth;
  IMFMediaType* current = nullptr;
  if (FAILED(transform->GetInputCurrentType(0, &current)) || !current) return;
  UINT32 reported = 0;
  if (SUCCEEDED(current->GetUINT32(MF_MT_DEFAULT_STRIDE, &reported)) && reported != 0) {
    Log("[VSL-Encoder] MFT negotiated stride=%u (our stride=%d)\n", static_cast<unsigned>(reported),
        stride);
    if (reported >= static_cast<UINT32>(encWidth) && reported <= 0x7FFFFFFFu)
      stride = static_cast<int32_t>(reported);
  } else {
    Log("[VSL-Encoder] MFT did not report stride, using width=%d\n", stride);
  }
  current->Release();
}

bool WinVideoEncoder::Encode(const uint8_t* bgra, int32_t srcStride, int32_t width, int32_t height,
                             int64_t timestampUs, bool forceKeyframe) {
  if (!initialized || !transform || !bgra) return false;

  const int32_t w = (std::min)(width, encWidth);
  const int32_t h = (std::min)(height, encHeight);
  const size_t lumaBytes = static_cast<size_t>(stride) * static_cast<size_t>(encHeight);
  if (w != encWidth || h != encHeight) {  // the uncovered area stays black
    std::memset(nv12.data(), 16, lumaBytes);
    std::memset(nv12.data() + lumaBytes, 128, lumaBytes / 2);
  }
  BgraToNv12(bgra, srcStride, nv12.data(), stride, w, h, encHeight);

  IMFMediaBuffer* buffer = nullptr;
  if (FAILED(MFCreateMemoryBuffer(static_cast<DWORD>(nv12.size()), &buffer))) return false;
  BYTE* data = nullptr;
  if (FAILED(buffer->Lock(&data, nullptr, nullptr)) || !data) {  // nothing to hand over
    buffer->Release();
    return false;
  }
  std::memcpy(data, nv12.data(), nv12.size());
  buffer->Unlock();
  buffer->SetCurrentLength(static_cast<DWORD>(nv12.size()));

  IMFSample* sample = nullptr;
  if (FAILED(MFCreateSample(&sample))) {
    buffer->Release();
    return false;
  }
  sample->AddBuffer(buffer);
  sample->SetSampleTime(timestampUs * 10);
  sample->SetSampleDuration(10000000LL / fps);

  if (forceKeyframe) {
    ICodecAPI* codecApi = nullptr;
    if (SUCCEEDED(transform->QueryInterface(IID_ICodecAPI, reinterpret_cast<void**>(&codecApi))) &&
        codecApi) {
      VARIANT value;
      VariantInit(&value);
      value.vt = VT_UI4;
      value.ulVal = 1;
      codecApi->SetValue(&CODECAPI_AVEncVideoForceKeyFrame, &value);
      codecApi->Release();
    }
  }

  HRESULT hr = transform->ProcessInput(0, sample, 0);
  sample->Release();
  buffer->Release();
  if (FAILED(hr)) {
    LogThinnedFailure(processInputFailureLogs, "ProcessInput", hr);
    return false;
  }
  DrainOutput(timestampUs);
  return true;
}

void WinVideoEncoder::DrainOutput(int64_t timestampUs) {
  for (;;) {
    MFT_OUTPUT_STREAM_INFO info{};
    transform->GetOutputStreamInfo(0, &info);
    IMFSample* ownSample = nullptr;
    if (!(info.dwFlags & MFT_OUTPUT_STREAM_PROVIDES_SAMPLES)) {
      IMFMediaBuffer* buffer = nullptr;
      if (FAILED(MFCreateMemoryBuffer(info.cbSize ? info.cbSize : kFallbackOutputBytes, &buffer)))
        return;
      if (FAILED(MFCreateSample(&ownSample))) {
        buffer->Release();
        return;
      }
      ownSample->AddBuffer(buffer);
      buffer->Release();
    }

    MFT_OUTPUT_DATA_BUFFER output{0, ownSample, 0, nullptr};
    DWORD status = 0;
    HRESULT hr = transform->ProcessOutput(0, 1, &output, &status);
    if (output.pEvents) output.pEvents->Release();
    if (SUCCEEDED(hr) && output.pSample) Deliver(output.pSample, timestampUs);
    if (output.pSample && output.pSample != ownSample) output.pSample->Release();
    if (ownSample) ownSample->Release();
    if (FAILED(hr)) {
      if (hr != MF_E_TRANSFORM_NEED_MORE_INPUT)
        LogThinnedFailure(processOutputFailureLogs, "ProcessOutput", hr);
      return;
    }
  }
}

void WinVideoEncoder::Deliver(IMFSample* sample, int64_t timestampUs) {
  IMFMediaBuffer* contiguous = nullptr;
  if (FAILED(sample->ConvertToContiguousBuffer(&contiguous)) || !contiguous) return;
  BYTE* data = nullptr;
  DWORD length = 0;
  if (SUCCEEDED(contiguous->Lock(&data, nullptr, &length))) {
    EncodedFrame frame{data, static_cast<int32_t>(length), timestampUs,
                       ContainsIdrSlice(data, length)};
    EncodedFrameCallback callback;
    {
      std::lock_guard lock(callbackMutex);
      callback = frameCallback;
    }
    if (callback && length != 0) callback(frame);
    contiguous->Unlock();
  }
  contiguous->Release();
}

void WinVideoEncoder::Flush() {
  if (!transform) return;
  transform->ProcessMessage(MFT_MESSAGE_COMMAND_DRAIN, 0);
  DrainOutput(0);
}

void WinVideoEncoder::Shutdown() {
  initialized.exchange(false);
  if (!transform) return;
  transform->ProcessMessage(MFT_MESSAGE_NOTIFY_END_STREAMING, 0);
  transform->Release();
  transform = nullptr;
}

void WinVideoEncoder::SetEncodedFrameCallback(IVideoEncoder* encoder,
                                              EncodedFrameCallback callback) {
  auto* own = dynamic_cast<WinVideoEncoder*>(encoder);
  if (!own) return;
  std::lock_guard lock(own->callbackMutex);
  own->frameCallback = std::move(callback);
}

std::unique_ptr<IVideoEncoder> CreateWinVideoEncoder() {
  return std::make_unique<WinVideoEncoder>();
}

void SetWinVideoEncoderFrameCallback(IVideoEncoder* encoder, EncodedFrameCallback callback) {
  WinVideoEncoder::SetEncodedFrameCallback(encoder, std::move(callback));
}

}  // namespace vistrel
