#include "audio_client.h"

#include <algorithm>
#include <cstring>

#include "audio_endpoint.h"
#include "com_object.h"

namespace winapi_impl {
namespace {

bool SameFormat(const WAVEFORMATEX& given, const WAVEFORMATEXTENSIBLE& mix) {
  if (given.nChannels != mix.Format.nChannels ||
      given.nSamplesPerSec != mix.Format.nSamplesPerSec ||
      given.wBitsPerSample != mix.Format.wBitsPerSample) {
    return false;
  }
  if (given.wFormatTag == WAVE_FORMAT_EXTENSIBLE && given.cbSize >= 22) {
    return reinterpret_cast<const WAVEFORMATEXTENSIBLE&>(given).SubFormat == mix.SubFormat;
  }
  bool isFloat = mix.SubFormat == KSDATAFORMAT_SUBTYPE_IEEE_FLOAT;
  return given.wFormatTag == (isFloat ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM);
}

class CaptureClient final : public ComObject<IAudioCaptureClient> {
 public:
  explicit CaptureClient(std::shared_ptr<LoopbackStream> stream) : stream(std::move(stream)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_IAudioCaptureClient) {
      return HandOut(static_cast<IAudioCaptureClient*>(this), object);
    }
    return NoInterface(object);
  }

  HRESULT STDMETHODCALLTYPE GetBuffer(BYTE** data, UINT32* frames, DWORD* flags,
                                      UINT64* devicePosition, UINT64* counterPosition) override {
    if (!data || !frames || !flags) return E_POINTER;
    AudioEndpoint& endpoint = AudioEndpoint::Instance();
    auto lock = endpoint.Lock();
    if (stream->frontHeld) return AUDCLNT_E_OUT_OF_ORDER;
    endpoint.Advance();
    *data = nullptr;
    *frames = 0;
    *flags = 0;
    if (stream->packets.empty()) return AUDCLNT_S_BUFFER_EMPTY;
    AudioPacket& packet = stream->packets.front();
    stream->frontHeld = true;
    *data = packet.bytes.data();
    *frames = packet.frames;
    *flags = packet.silent ? AUDCLNT_BUFFERFLAGS_SILENT : 0;
    if (devicePosition) *devicePosition = 0;
    if (counterPosition) *counterPosition = 0;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE ReleaseBuffer(UINT32 frames) override {
    AudioEndpoint& endpoint = AudioEndpoint::Instance();
    auto lock = endpoint.Lock();
    if (!stream->frontHeld) return AUDCLNT_E_OUT_OF_ORDER;
    if (frames != 0 && frames != stream->packets.front().frames) return AUDCLNT_E_INVALID_SIZE;
    stream->frontHeld = false;
    if (frames != 0) stream->packets.pop_front();  // 0 keeps the packet for the next GetBuffer
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetNextPacketSize(UINT32* frames) override {
    if (!frames) return E_POINTER;
    AudioEndpoint& endpoint = AudioEndpoint::Instance();
    auto lock = endpoint.Lock();
    endpoint.Advance();
    *frames = stream->packets.empty() ? 0 : stream->packets.front().frames;
    return S_OK;
  }

 private:
  std::shared_ptr<LoopbackStream> stream;
};

class AudioClient final : public ComObject<IAudioClient> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_IAudioClient) {
      return HandOut(static_cast<IAudioClient*>(this), object);
    }
    return NoInterface(object);
  }

  HRESULT STDMETHODCALLTYPE Initialize(AUDCLNT_SHAREMODE mode, DWORD flags,
                                       REFERENCE_TIME bufferDuration,
                                       REFERENCE_TIME /*periodicity*/, const WAVEFORMATEX* format,
                                       const GUID* /*session*/) override {
    if (!format) return E_POINTER;
    AudioEndpoint& endpoint = AudioEndpoint::Instance();
    auto lock = endpoint.Lock();
    if (!endpoint.present) return AUDCLNT_E_DEVICE_INVALIDATED;
    if (initialised) return AUDCLNT_E_ALREADY_INITIALIZED;
    if (mode != AUDCLNT_SHAREMODE_SHARED || !SameFormat(*format, endpoint.mixFormat)) {
      return AUDCLNT_E_UNSUPPORTED_FORMAT;
    }
    initialised = true;
    loopback = (flags & AUDCLNT_STREAMFLAGS_LOOPBACK) != 0;
    // The buffer holds the asked duration, at least two 10 ms packets.
    stream->capacityPackets = std::max<size_t>(2, static_cast<size_t>(bufferDuration / 100000));
    bufferFrames = static_cast<UINT32>(stream->capacityPackets * endpoint.PacketFrames());
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetBufferSize(UINT32* frames) override {
    if (!frames) return E_POINTER;
    auto lock = AudioEndpoint::Instance().Lock();
    if (!initialised) return AUDCLNT_E_NOT_INITIALIZED;
    *frames = bufferFrames;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetMixFormat(WAVEFORMATEX** format) override {
    if (!format) return E_POINTER;
    *format = nullptr;
    AudioEndpoint& endpoint = AudioEndpoint::Instance();
    auto lock = endpoint.Lock();
    if (!endpoint.present) return AUDCLNT_E_DEVICE_INVALIDATED;
    auto* copy = static_cast<WAVEFORMATEXTENSIBLE*>(CoTaskMemAlloc(sizeof(WAVEFORMATEXTENSIBLE)));
    if (!copy) return E_OUTOFMEMORY;
    std::memcpy(copy, &endpoint.mixFormat, sizeof(WAVEFORMATEXTENSIBLE));
    *format = &copy->Format;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Start() override {
    AudioEndpoint& endpoint = AudioEndpoint::Instance();
    auto lock = endpoint.Lock();
    if (!initialised) return AUDCLNT_E_NOT_INITIALIZED;
    if (started) return AUDCLNT_E_NOT_STOPPED;
    if (!endpoint.present) return AUDCLNT_E_DEVICE_INVALIDATED;
    started = true;
    if (loopback) endpoint.AddStream(stream);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Stop() override {
    AudioEndpoint& endpoint = AudioEndpoint::Instance();
    auto lock = endpoint.Lock();
    if (!initialised) return AUDCLNT_E_NOT_INITIALIZED;
    if (!started) return S_FALSE;
    started = false;
    endpoint.RemoveStream(stream);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetService(REFIID iid, void** service) override {
    if (!service) return E_POINTER;
    *service = nullptr;
    auto lock = AudioEndpoint::Instance().Lock();
    if (!initialised) return AUDCLNT_E_NOT_INITIALIZED;
    if (iid != IID_IAudioCaptureClient) return E_NOINTERFACE;
    // Capturing from a render endpoint needs a loopback stream.
    if (!loopback) return AUDCLNT_E_WRONG_ENDPOINT_TYPE;
    *service = static_cast<IAudioCaptureClient*>(new CaptureClient(stream));
    return S_OK;
  }

 protected:
  ~AudioClient() override {
    AudioEndpoint& endpoint = AudioEndpoint::Instance();
    auto lock = endpoint.Lock();
    endpoint.RemoveStream(stream);
  }

 private:
  std::shared_ptr<LoopbackStream> stream = std::make_shared<LoopbackStream>();
  bool initialised = false;
  bool loopback = false;
  bool started = false;
  UINT32 bufferFrames = 0;
};

class RenderDevice final : public ComObject<IMMDevice> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_IMMDevice) {
      return HandOut(static_cast<IMMDevice*>(this), object);
    }
    return NoInterface(object);
  }

  HRESULT STDMETHODCALLTYPE Activate(REFIID iid, DWORD /*context*/, PROPVARIANT* /*parameters*/,
                                     void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid != IID_IAudioClient) return E_NOINTERFACE;
    *object = static_cast<IAudioClient*>(new AudioClient);
    return S_OK;
  }
};

class DeviceEnumerator final : public ComObject<IMMDeviceEnumerator> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_IMMDeviceEnumerator) {
      return HandOut(static_cast<IMMDeviceEnumerator*>(this), object);
    }
    return NoInterface(object);
  }

  HRESULT STDMETHODCALLTYPE GetDefaultAudioEndpoint(EDataFlow flow, ERole /*role*/,
                                                    IMMDevice** device) override {
    if (!device) return E_POINTER;
    *device = nullptr;
    AudioEndpoint& endpoint = AudioEndpoint::Instance();
    auto lock = endpoint.Lock();
    // Only a render endpoint is simulated.
    if (flow != eRender || !endpoint.present) return E_NOTFOUND;
    *device = new RenderDevice;
    return S_OK;
  }
};

}  // namespace

HRESULT CreateDeviceEnumerator(REFIID iid, void** object) {
  auto* enumerator = new DeviceEnumerator;
  HRESULT result = enumerator->QueryInterface(iid, object);
  enumerator->Release();
  return result;
}

}  // namespace winapi_impl
