// The loopback loop of WinCapture: what the default playback device plays, polled every 10 ms.
#include <chrono>
#include <cstdio>

#include "media/loopback_samples.h"
#include "media/monotonic_clock.h"
#include "media/win_capture.h"

namespace vistrel {
namespace {

constexpr REFERENCE_TIME kBufferDuration = 10000000;  // 1 s in 100 ns units
constexpr auto kPollInterval = std::chrono::milliseconds(10);

}  // namespace

void WinCapture::RunLoopbackAudio() {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  IMMDeviceEnumerator* enumerator = nullptr;
  IMMDevice* device = nullptr;
  IAudioClient* client = nullptr;
  WAVEFORMATEX* format = nullptr;
  IAudioCaptureClient* capture = nullptr;
  auto release = [&] {
    if (capture) capture->Release();
    if (client) client->Release();
    if (format) CoTaskMemFree(format);
    if (device) device->Release();
    if (enumerator) enumerator->Release();
    CoUninitialize();
  };

  bool ready =
      SUCCEEDED(CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL,
                                 IID_IMMDeviceEnumerator, reinterpret_cast<void**>(&enumerator))) &&
      SUCCEEDED(enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &device)) &&
      SUCCEEDED(device->Activate(IID_IAudioClient, CLSCTX_ALL, nullptr,
                                 reinterpret_cast<void**>(&client)));
  LoopbackSampleType type = LoopbackSampleType::Unsupported;
  if (ready) {
    client->GetMixFormat(&format);
    // Consumers take floats: integer PCM is converted, any other sample type refused as a failed
    // set-up would be.
    if (format) type = SampleTypeOf(*format);
    ready =
        type != LoopbackSampleType::Unsupported &&
        SUCCEEDED(client->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_LOOPBACK,
                                     kBufferDuration, 0, format, nullptr)) &&
        SUCCEEDED(client->GetService(IID_IAudioCaptureClient, reinterpret_cast<void**>(&capture)));
  }
  if (!ready) {
    release();
    return;
  }

  client->Start();
  const int32_t channels = format->nChannels;
  const int32_t sampleRate = static_cast<int32_t>(format->nSamplesPerSec);
  std::fprintf(stderr, "[VSL-WinCapture] WASAPI loopback started: %d Hz, %d ch\n", sampleRate,
               channels);
  std::vector<float> converted;
  while (running) {
    std::this_thread::sleep_for(kPollInterval);
    UINT32 packetFrames = 0;
    capture->GetNextPacketSize(&packetFrames);
    while (packetFrames > 0) {
      BYTE* data = nullptr;
      UINT32 frames = 0;
      DWORD flags = 0;
      if (FAILED(capture->GetBuffer(&data, &frames, &flags, nullptr, nullptr))) break;
      if (audioCallback && frames > 0 && !(flags & AUDCLNT_BUFFERFLAGS_SILENT)) {
        AudioData packet;
        packet.samples = SamplesAsFloat(data, frames, channels, type, converted);
        packet.frames = frames;
        packet.channels = channels;
        packet.sampleRate = sampleRate;
        packet.timestampUs = MonotonicMicros();
        audioCallback(packet);
      }
      capture->ReleaseBuffer(frames);
      if (FAILED(capture->GetNextPacketSize(&packetFrames))) break;
    }
  }
  client->Stop();
  release();
  std::fprintf(stderr, "[VSL-WinCapture] WASAPI loopback stopped\n");
}

}  // namespace vistrel
