// Synchronous and without latency: every ProcessInput encodes its frame at once, and the next
// ProcessOutput hands out that frame's access unit; after it the transform needs more input.
#include "h264_encoder_transform.h"

#include <wels/codec_api.h>

#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#include "com_object.h"
#include "winapi/codecapi.h"

namespace winapi_impl {
namespace {

constexpr UINT32 kDefaultBitrate = 1000000;
constexpr UINT32 kDefaultFps = 30;
constexpr int kMaxDimension = 4096;  // OpenH264's largest picture side

// The settings the encoder is opened with. Rate and bitrate keep these defaults when the output
// type leaves them out; a size of 0 x 0 means that no output type is set.
struct OutputFormat {
  int width = 0;
  int height = 0;
  float fps = kDefaultFps;
  UINT32 bitrate = kDefaultBitrate;
};

// Media types pack pairs into one UINT64: width or numerator in the upper half, height or
// denominator in the lower. 1280 x 720 is 0x00000500000002D0.
UINT32 High(UINT64 value) { return static_cast<UINT32>(value >> 32); }
UINT32 Low(UINT64 value) { return static_cast<UINT32>(value); }

// Copies the attributes into a new object, so later changes to the caller's type do not reach the
// transform, nor the reverse. The receiver owns the reference; on failure the target pointer is
// not written.
HRESULT CopyType(IMFMediaType* from, IMFMediaType** to) {
  IMFMediaType* copy = nullptr;
  HRESULT hr = MFCreateMediaType(&copy);
  if (FAILED(hr)) return hr;
  hr = from->CopyAllItems(copy);
  if (FAILED(hr)) {
    copy->Release();
    return hr;
  }
  *to = copy;
  return S_OK;
}

bool IsVideoOf(IMFMediaType* type, REFGUID subtype) {
  GUID major{}, sub{};
  return SUCCEEDED(type->GetGUID(MF_MT_MAJOR_TYPE, &major)) && major == MFMediaType_Video &&
         SUCCEEDED(type->GetGUID(MF_MT_SUBTYPE, &sub)) && sub == subtype;
}

// The output type's format, or false when the encoder cannot produce it.
bool ReadOutputFormat(IMFMediaType* type, OutputFormat* format) {
  if (!IsVideoOf(type, MFVideoFormat_H264)) return false;
  UINT64 size = 0;
  if (FAILED(type->GetUINT64(MF_MT_FRAME_SIZE, &size))) return false;
  UINT32 width = High(size), height = Low(size);
  // 4:2:0 chroma has half the width and half the height, so both sides must be even. OR-ing them
  // tests both lowest bits at once: 641 x 480 is refused.
  if (width == 0 || height == 0 || width > kMaxDimension || height > kMaxDimension ||
      (width | height) & 1) {
    return false;
  }
  format->width = static_cast<int>(width);
  format->height = static_cast<int>(height);
  UINT64 rate = 0;
  if (SUCCEEDED(type->GetUINT64(MF_MT_FRAME_RATE, &rate))) {
    // A stated rate with a zero part is refused, while a missing rate keeps the default.
    // 30000/1001 gives about 29.97.
    if (High(rate) == 0 || Low(rate) == 0) return false;
    format->fps = static_cast<float>(static_cast<double>(High(rate)) / Low(rate));
  }
  UINT32 bitrate = 0;
  if (SUCCEEDED(type->GetUINT32(MF_MT_AVG_BITRATE, &bitrate)) && bitrate != 0)
    format->bitrate = bitrate;
  // Preset because the result of the read is not checked: a type without the attribute counts as
  // progressive.
  UINT32 interlace = MFVideoInterlace_Progressive;
  type->GetUINT32(MF_MT_INTERLACE_MODE, &interlace);
  return interlace == MFVideoInterlace_Progressive;
}

// Calls run in the order SetOutputType, SetInputType, then ProcessInput and ProcessOutput in turn.
// The output type fixes size, rate and bitrate; the input type must match it and opens the
// encoder. ProcessInput leaves at most one access unit in pending, and ProcessOutput takes it out.
// One mutex guards all of this state, and the private methods expect it to be held already.
class H264EncoderTransform final : public ComObject<IMFTransform, ICodecAPI> {
 public:
  ~H264EncoderTransform() override {
    CloseEncoder();
    ClearTypes();
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IMFTransform)
      return HandOut(static_cast<IMFTransform*>(this), object);
    if (iid == IID_ICodecAPI) return HandOut(static_cast<ICodecAPI*>(this), object);
    return NoInterface(object);
  }

  HRESULT STDMETHODCALLTYPE GetOutputStreamInfo(DWORD stream,
                                                MFT_OUTPUT_STREAM_INFO* info) override {
    if (stream != 0) return MF_E_INVALIDSTREAMNUMBER;
    if (!info) return E_POINTER;
    // For 1280 x 720 this announces 1382400 + 4096 = 1386496 bytes; before an output type is set,
    // just the 4096.
    std::lock_guard lock(mutex);
    // A rate-controlled access unit stays far below the raw picture, which bounds it.
    *info = MFT_OUTPUT_STREAM_INFO{
        0, static_cast<DWORD>(format.width * format.height * 3 / 2 + 4096), 0};
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetOutputAvailableType(DWORD stream, DWORD index,
                                                   IMFMediaType** type) override {
    if (stream != 0) return MF_E_INVALIDSTREAMNUMBER;
    if (!type) return E_POINTER;
    *type = nullptr;
    if (index > 0) return MF_E_NO_MORE_TYPES;
    std::lock_guard lock(mutex);
    // Once an output type is set, a copy of it is the one offer. Before that the offer names only
    // video and H.264, and the caller has to add at least the frame size.
    if (outputType) return CopyType(outputType, type);
    IMFMediaType* offered = nullptr;
    HRESULT hr = MFCreateMediaType(&offered);
    if (FAILED(hr)) return hr;
    offered->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    offered->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_H264);
    *type = offered;
    return S_OK;
  }

  // Setting the output type drops the input type: an encoder takes its output type first.
  HRESULT STDMETHODCALLTYPE SetOutputType(DWORD stream, IMFMediaType* type, DWORD flags) override {
    if (stream != 0) return MF_E_INVALIDSTREAMNUMBER;
    std::lock_guard lock(mutex);
    // The type is read into a local format, so a refused or test-only call leaves the current
    // types, encoder and pending frame untouched.
    OutputFormat wanted;
    if (type && !ReadOutputFormat(type, &wanted)) return MF_E_INVALIDMEDIATYPE;
    if (flags & MFT_SET_TYPE_TEST_ONLY) return S_OK;
    CloseEncoder();
    ClearTypes();
    if (!type) return S_OK;
    HRESULT hr = CopyType(type, &outputType);
    // Taken over only after the copy succeeded. If it failed, ClearTypes has already put format
    // back to its defaults, which agrees with the null outputType.
    if (SUCCEEDED(hr)) format = wanted;
    return hr;
  }

  HRESULT STDMETHODCALLTYPE SetInputType(DWORD stream, IMFMediaType* type, DWORD flags) override {
    if (stream != 0) return MF_E_INVALIDSTREAMNUMBER;
    std::lock_guard lock(mutex);
    if (!type) {
      if (!(flags & MFT_SET_TYPE_TEST_ONLY)) ClearInput();
      return S_OK;
    }
    // AcceptsInput compares against format, which describes a real picture only once the output
    // type is set.
    if (!outputType) return MF_E_TRANSFORM_TYPE_NOT_SET;
    int rowBytes = 0;
    if (!AcceptsInput(type, &rowBytes)) return MF_E_INVALIDMEDIATYPE;
    if (flags & MFT_SET_TYPE_TEST_ONLY) return S_OK;
    // The old encoder must be closed first, as OpenEncoder overwrites the pointer and would leak
    // it. A failure after this point therefore leaves no input type set, even if there was one
    // before.
    ClearInput();
    if (!OpenEncoder()) return MF_E_INVALIDMEDIATYPE;
    HRESULT hr = CopyType(type, &inputType);
    if (FAILED(hr)) {
      CloseEncoder();
      return hr;
    }
    // Stores the stride in use even when the caller stated none, so GetInputCurrentType reports
    // it.
    inputType->SetUINT32(MF_MT_DEFAULT_STRIDE, static_cast<UINT32>(rowBytes));
    stride = rowBytes;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetInputCurrentType(DWORD stream, IMFMediaType** type) override {
    if (stream != 0) return MF_E_INVALIDSTREAMNUMBER;
    if (!type) return E_POINTER;
    *type = nullptr;
    std::lock_guard lock(mutex);
    if (!inputType) return MF_E_TRANSFORM_TYPE_NOT_SET;
    return CopyType(inputType, type);
  }

  HRESULT STDMETHODCALLTYPE ProcessMessage(MFT_MESSAGE_TYPE message, ULONG_PTR) override {
    std::lock_guard lock(mutex);
    switch (message) {
      case MFT_MESSAGE_COMMAND_FLUSH:
        // Only the finished access unit is dropped; the encoder stays open and keeps its state, so
        // the next frame may still refer to earlier ones.
        pending.reset();
        return S_OK;
      case MFT_MESSAGE_SET_D3D_MANAGER:
        return E_NOTIMPL;
      default:  // nothing is held back, so draining and the stream notifications need no work
        return S_OK;
    }
  }

  HRESULT STDMETHODCALLTYPE ProcessInput(DWORD stream, IMFSample* sample, DWORD) override {
    if (stream != 0) return MF_E_INVALIDSTREAMNUMBER;
    if (!sample) return E_POINTER;
    std::lock_guard lock(mutex);
    if (!encoder) return MF_E_TRANSFORM_TYPE_NOT_SET;
    // There is room for one access unit, so the caller must fetch it before sending another frame.
    if (pending) return MF_E_NOTACCEPTING;
    IMFMediaBuffer* buffer = nullptr;
    HRESULT hr = sample->ConvertToContiguousBuffer(&buffer);
    if (FAILED(hr)) return hr;
    BYTE* data = nullptr;
    DWORD length = 0;
    buffer->Lock(&data, nullptr, &length);
    // The buffer stays locked during the encoding because the encoder reads the luma straight from
    // it.
    hr = Encode(sample, data, length);
    buffer->Unlock();
    buffer->Release();
    return hr;
  }

  HRESULT STDMETHODCALLTYPE ProcessOutput(DWORD, DWORD count, MFT_OUTPUT_DATA_BUFFER* buffers,
                                          DWORD* status) override {
    if (!buffers || !status) return E_POINTER;
    if (count != 1) return E_INVALIDARG;
    if (buffers[0].dwStreamID != 0) return MF_E_INVALIDSTREAMNUMBER;
    *status = 0;
    std::lock_guard lock(mutex);
    // Tested before the sample, so a caller without one still learns that more input is needed.
    if (!pending) return MF_E_TRANSFORM_NEED_MORE_INPUT;
    IMFSample* sample = buffers[0].pSample;
    if (!sample) return E_INVALIDARG;
    IMFMediaBuffer* buffer = nullptr;
    HRESULT hr = sample->ConvertToContiguousBuffer(&buffer);
    if (FAILED(hr)) return hr;
    BYTE* data = nullptr;
    DWORD maxLength = 0;
    buffer->Lock(&data, &maxLength, nullptr);
    if (maxLength < pending->bytes.size()) {
      hr = MF_E_BUFFERTOOSMALL;  // the frame stays for a larger buffer
    } else {
      std::memcpy(data, pending->bytes.data(), pending->bytes.size());
      buffer->SetCurrentLength(static_cast<DWORD>(pending->bytes.size()));
      // Time and duration are passed on only if the input sample had them; otherwise the output
      // sample keeps its own.
      if (pending->time) sample->SetSampleTime(*pending->time);
      if (pending->duration) sample->SetSampleDuration(*pending->duration);
      pending.reset();
    }
    buffer->Unlock();
    buffer->Release();
    return hr;
  }

  HRESULT STDMETHODCALLTYPE SetValue(const GUID* api, VARIANT* value) override {
    if (!api || !value) return E_POINTER;
    if (*api != CODECAPI_AVEncVideoForceKeyFrame) return E_NOTIMPL;
    if (value->vt != VT_UI4) return E_INVALIDARG;
    std::lock_guard lock(mutex);
    // Remembered until a frame reaches the encoder, so it may be set before the types are.
    // Reopening the encoder does not clear it.
    forceKeyFrame = value->ulVal != 0;
    return S_OK;
  }

 private:
  struct AccessUnit {
    std::vector<BYTE> bytes;
    std::optional<LONGLONG> time;
    std::optional<LONGLONG> duration;
  };

  // NV12 of the output's size and rate; rowBytes is its stride (the width when none is given).
  bool AcceptsInput(IMFMediaType* type, int* rowBytes) {
    if (!IsVideoOf(type, MFVideoFormat_NV12)) return false;
    UINT64 size = 0;
    if (FAILED(type->GetUINT64(MF_MT_FRAME_SIZE, &size)) ||
        High(size) != static_cast<UINT32>(format.width) ||
        Low(size) != static_cast<UINT32>(format.height)) {
      return false;
    }
    // A missing rate is accepted. The quotient is formed exactly as in ReadOutputFormat, so equal
    // ratios compare equal: 60/2 matches 30/1. The zero test comes first to keep the division
    // valid.
    UINT64 rate = 0;
    if (SUCCEEDED(type->GetUINT64(MF_MT_FRAME_RATE, &rate)) &&
        (Low(rate) == 0 ||
         static_cast<float>(static_cast<double>(High(rate)) / Low(rate)) != format.fps)) {
      return false;
    }
    UINT32 stated = 0;
    type->GetUINT32(MF_MT_DEFAULT_STRIDE, &stated);
    int32_t signedStride = static_cast<int32_t>(stated);  // negative strides are bottom-up pictures
    // A stride may exceed the width for padded rows, up to 16384 bytes, but may not be shorter
    // than a row. The upper bound also keeps the later size arithmetic small.
    if (signedStride < 0 || signedStride > 4 * kMaxDimension) return false;
    if (signedStride != 0 && signedStride < format.width) return false;
    *rowBytes = signedStride ? signedStride : format.width;
    return true;
  }

  // Creates and configures an encoder from format; the caller must have closed the previous one.
  // On failure encoder is null again, which ProcessInput takes as not ready.
  bool OpenEncoder() {
    if (WelsCreateSVCEncoder(&encoder) != 0 || !encoder) {
      encoder = nullptr;
      return false;
    }
    int quiet = WELS_LOG_QUIET;
    encoder->SetOption(ENCODER_OPTION_TRACE_LEVEL, &quiet);
    SEncParamExt params;
    encoder->GetDefaultParams(&params);
    // Camera mode: the screen-content mode has been seen to make every frame an IDR.
    params.iUsageType = CAMERA_VIDEO_REAL_TIME;
    params.iPicWidth = format.width;
    params.iPicHeight = format.height;
    // The encoder takes a signed int, so larger bitrates are capped at the greatest int.
    params.iTargetBitrate =
        static_cast<int>(format.bitrate > 0x7FFFFFFF ? 0x7FFFFFFF : format.bitrate);
    params.iMaxBitrate = UNSPECIFIED_BIT_RATE;
    params.iRCMode = RC_BITRATE_MODE;
    params.fMaxFrameRate = format.fps;
    params.iSpatialLayerNum = 1;
    params.iTemporalLayerNum = 1;
    params.iEntropyCodingModeFlag = 0;  // CAVLC: baseline
    params.bEnableFrameSkip = false;    // one access unit for every input
    params.iMultipleThreadIdc = 1;
    params.eSpsPpsIdStrategy = CONSTANT_ID;
    // With one spatial layer, the layer is the whole picture and repeats its size, rate and
    // bitrate.
    SSpatialLayerConfig& layer = params.sSpatialLayers[0];
    layer.iVideoWidth = format.width;
    layer.iVideoHeight = format.height;
    layer.fFrameRate = format.fps;
    layer.iSpatialBitrate = params.iTargetBitrate;
    layer.iMaxSpatialBitrate = UNSPECIFIED_BIT_RATE;
    layer.uiProfileIdc = PRO_BASELINE;
    layer.sSliceArgument.uiSliceMode = SM_SINGLE_SLICE;
    int format420 = videoFormatI420;
    if (encoder->InitializeExt(&params) != cmResultSuccess ||
        encoder->SetOption(ENCODER_OPTION_DATAFORMAT, &format420) != cmResultSuccess) {
      CloseEncoder();
      return false;
    }
    // Each chroma plane has a quarter of the luma samples: 640 x 360 = 230400 bytes for 1280 x
    // 720. Sizing them here spares an allocation per frame.
    planeU.resize(static_cast<size_t>(format.width / 2) * (format.height / 2));
    planeV.resize(planeU.size());
    return true;
  }

  // Does nothing without an encoder, so the clearing methods can call it freely. An access unit
  // not yet fetched is lost, as it belongs to the closed stream.
  void CloseEncoder() {
    if (!encoder) return;
    encoder->Uninitialize();
    WelsDestroySVCEncoder(encoder);
    encoder = nullptr;
    pending.reset();
  }

  void ClearInput() {
    CloseEncoder();
    if (inputType) inputType->Release();
    inputType = nullptr;
  }

  void ClearTypes() {
    ClearInput();
    if (outputType) outputType->Release();
    outputType = nullptr;
    format = OutputFormat{};
  }

  // Encodes one NV12 picture and stores the result in pending, which ProcessInput has checked to
  // be empty.
  HRESULT Encode(IMFSample* sample, const BYTE* nv12, DWORD length) {
    const size_t lumaBytes = static_cast<size_t>(stride) * format.height;
    // Chroma rows use the luma stride and there are half as many, hence the extra half. At stride
    // 1280 and height 720, 921600 + 460800 = 1382400 bytes are needed.
    if (length < lumaBytes + lumaBytes / 2) return E_INVALIDARG;
    // OpenH264 reads planar 4:2:0, so the interleaved chroma is split into its two planes.
    const int chromaWidth = format.width / 2, chromaHeight = format.height / 2;
    for (int y = 0; y < chromaHeight; ++y) {
      const BYTE* uv = nv12 + lumaBytes + static_cast<size_t>(y) * stride;
      BYTE* u = planeU.data() + static_cast<size_t>(y) * chromaWidth;
      BYTE* v = planeV.data() + static_cast<size_t>(y) * chromaWidth;
      for (int x = 0; x < chromaWidth; ++x) {
        // Bytes 0 and 1 of a chroma row are the first U and V, bytes 2 and 3 the second pair.
        u[x] = uv[2 * x];
        v[x] = uv[2 * x + 1];
      }
    }
    AccessUnit unit;
    LONGLONG time = 0, duration = 0;
    if (SUCCEEDED(sample->GetSampleTime(&time))) unit.time = time;
    if (SUCCEEDED(sample->GetSampleDuration(&duration))) unit.duration = duration;

    SSourcePicture picture{};
    picture.iColorFormat = videoFormatI420;
    picture.iPicWidth = format.width;
    picture.iPicHeight = format.height;
    picture.iStride[0] = stride;
    picture.iStride[1] = picture.iStride[2] = chromaWidth;
    picture.pData[0] = const_cast<BYTE*>(nv12);
    picture.pData[1] = planeU.data();
    picture.pData[2] = planeV.data();
    // Sample times count 100 ns units, so 333333 becomes 33. A sample without a time is encoded
    // with 0.
    picture.uiTimeStamp = unit.time ? *unit.time / 10000 : 0;  // milliseconds
    if (forceKeyFrame) encoder->ForceIntraFrame(true);
    forceKeyFrame = false;

    SFrameBSInfo info{};
    if (encoder->EncodeFrame(&picture, &info) != cmResultSuccess) {
      // OpenH264 ends itself after a frame it could not code; a fresh encoder takes the next frame.
      CloseEncoder();
      OpenEncoder();
      return E_FAIL;
    }
    // Without coded data pending stays empty, so ProcessOutput asks for more input although this
    // call succeeded.
    if (info.eFrameType == videoFrameTypeSkip || info.eFrameType == videoFrameTypeInvalid)
      return S_OK;
    for (int i = 0; i < info.iLayerNum; ++i) {
      const SLayerBSInfo& layerInfo = info.sLayerInfo[i];
      size_t layerBytes = 0;
      // A layer's NAL units lie one after another in pBsBuf, so their summed lengths give the size
      // to copy. The copy is needed because the encoder owns that memory and reuses it.
      for (int n = 0; n < layerInfo.iNalCount; ++n) layerBytes += layerInfo.pNalLengthInByte[n];
      unit.bytes.insert(unit.bytes.end(), layerInfo.pBsBuf, layerInfo.pBsBuf + layerBytes);
    }
    if (!unit.bytes.empty()) pending = std::move(unit);
    return S_OK;
  }

  std::mutex mutex;
  IMFMediaType* outputType = nullptr;
  IMFMediaType* inputType = nullptr;
  OutputFormat format;
  int stride = 0;
  ISVCEncoder* encoder = nullptr;
  std::vector<BYTE> planeU, planeV;
  bool forceKeyFrame = false;
  std::optional<AccessUnit> pending;
};

}  // namespace

HRESULT CreateH264EncoderTransform(IMFTransform** transform) {
  if (!transform) return E_POINTER;
  *transform = new (std::nothrow) H264EncoderTransform();
  return *transform ? S_OK : E_OUTOFMEMORY;
}

}  // namespace winapi_impl
