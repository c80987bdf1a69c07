/*
 * Plays queued float samples against a clock of 10 ms periods and copies the packet of each
 * produced period to every registered loopback stream. The clock has no thread of its own: time is
 * caught up whenever Advance runs, which Queue and AddStream do before they change anything.
 * Samples wait as interleaved floats and are converted to the mix format when their packet is
 * made. The methods do not lock; the WinSim functions at the end take the endpoint's lock first
 * and hold it throughout.
 */
#include "audio_endpoint.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "winapi/sim/audio.h"

namespace winapi_impl {
namespace {

using Period = std::chrono::duration<int64_t, std::ratio<1, 100>>;

constexpr int64_t kMaxQueuedSeconds = 60;

// One float sample in [-1, 1] as the mix format's sample type, written at out.
void WriteSample(float sample, const WAVEFORMATEXTENSIBLE& format, BYTE* out) {
  // The scaling is done in double because a float cannot hold 2147483647: it would round up to
  // 2147483648, which no longer fits an int32_t at full volume.
  double clamped = std::clamp(static_cast<double>(sample), -1.0, 1.0);
  if (format.SubFormat == KSDATAFORMAT_SUBTYPE_IEEE_FLOAT) {
    float value = static_cast<float>(clamped);
    std::memcpy(out, &value, sizeof(value));
  } else if (format.Format.wBitsPerSample == 16) {
    // The scale is symmetric: 1.0 gives 32767 and -1.0 gives -32767, so -32768 is never written. A
    // sample of 0.5 becomes 16383.5 and rounds to 16384.
    int16_t value = static_cast<int16_t>(std::lround(clamped * 32767.0));
    std::memcpy(out, &value, sizeof(value));
  } else {
    int32_t value = static_cast<int32_t>(std::llround(clamped * 2147483647.0));
    std::memcpy(out, &value, sizeof(value));
  }
}

}  // namespace

AudioEndpoint& AudioEndpoint::Instance() {
  static AudioEndpoint endpoint;
  return endpoint;
}

WAVEFORMATEXTENSIBLE AudioEndpoint::DefaultMixFormat() { return MakeMixFormat(48000, 2, 32, true); }

WAVEFORMATEXTENSIBLE AudioEndpoint::MakeMixFormat(DWORD rate, WORD channels, WORD bits,
                                                  bool isFloat) {
  WAVEFORMATEXTENSIBLE format{};
  format.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
  format.Format.nChannels = channels;
  format.Format.nSamplesPerSec = rate;
  format.Format.wBitsPerSample = bits;
  // A frame is one sample for each channel: 2 channels of 32 bits make 8 bytes, and 48000 such
  // frames make 384000 bytes per second.
  format.Format.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  format.Format.nAvgBytesPerSec = rate * format.Format.nBlockAlign;
  // Counts just the bytes that follow the plain WAVEFORMATEX part, as the extensible format
  // requires.
  format.Format.cbSize = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);
  format.Samples.wValidBitsPerSample = bits;
  format.dwChannelMask = channels == 2 ? 0x3u : 0x4u;
  format.SubFormat = isFloat ? KSDATAFORMAT_SUBTYPE_IEEE_FLOAT : KSDATAFORMAT_SUBTYPE_PCM;
  return format;
}

bool AudioEndpoint::Queue(const float* samples, UINT32 frames) {
  if (!present || !samples) return false;
  // Periods already past must be played from the old queue; without this step they would swallow
  // the new samples.
  Advance();
  size_t values = static_cast<size_t>(frames) * mixFormat.Format.nChannels;
  // At 48000 Hz in stereo the limit is 60 * 48000 * 2 = 5760000 values. A block that would pass it
  // is refused whole, never cut short.
  size_t limit = static_cast<size_t>(kMaxQueuedSeconds) * mixFormat.Format.nSamplesPerSec *
                 mixFormat.Format.nChannels;
  if (queued.size() + values > limit) return false;
  queued.insert(queued.end(), samples, samples + values);
  return true;
}

// Takes one period from the front of the queue. At 48000 Hz in 32-bit stereo that is 480 frames,
// 960 values and 3840 bytes. When fewer values are queued, the rest of the packet stays zero.
AudioPacket AudioEndpoint::NextPacket() {
  AudioPacket packet;
  packet.frames = PacketFrames();
  size_t values = static_cast<size_t>(packet.frames) * mixFormat.Format.nChannels;
  size_t bytesPerSample = mixFormat.Format.wBitsPerSample / 8;
  packet.bytes.assign(values * bytesPerSample, 0);
  // Must be read before the erase below: a packet that plays the last few samples is not silent,
  // even though it leaves the queue empty.
  packet.silent = queued.empty();
  size_t played = std::min(values, queued.size());
  for (size_t i = 0; i < played; ++i) {
    WriteSample(queued[i], mixFormat, packet.bytes.data() + i * bytesPerSample);
  }
  queued.erase(queued.begin(), queued.begin() + static_cast<std::ptrdiff_t>(played));
  return packet;
}

void AudioEndpoint::Advance() {
  int64_t due =
      std::chrono::duration_cast<Period>(std::chrono::steady_clock::now() - origin).count();
  // Nobody keeps more than a second; older periods are only played to no listener.
  int64_t first = std::max(periodsDone, due - 100);
  // With periodsDone at 0 and due at 500, periods 400 to 499 are produced. The 400 skipped ones
  // make no packet and take nothing from the queue.
  for (int64_t period = first; period < due; ++period) {
    AudioPacket packet = NextPacket();
    for (const auto& stream : streams) {
      bool full = stream->packets.size() >= stream->capacityPackets;
      if (full) {
        // The packet a reader holds stays; the oldest one behind it goes.
        stream->packets.erase(stream->packets.begin() + (stream->frontHeld ? 1 : 0));
      }
      stream->packets.push_back(packet);
    }
  }
  periodsDone = std::max(periodsDone, due);
}

void AudioEndpoint::AddStream(const std::shared_ptr<LoopbackStream>& stream) {
  // Catching up first means that the new stream receives only periods that complete after it
  // joined.
  Advance();
  streams.push_back(stream);
}

void AudioEndpoint::RemoveStream(const std::shared_ptr<LoopbackStream>& stream) {
  std::erase(streams, stream);
}

}  // namespace winapi_impl

using winapi_impl::AudioEndpoint;

void WinSim_SetAudioEndpoint(BOOL present) {
  AudioEndpoint& endpoint = AudioEndpoint::Instance();
  auto lock = endpoint.Lock();
  endpoint.present = present != FALSE;
}

void WinSim_SetAudioMixFormat(DWORD sampleRate, WORD channels, WORD bitsPerSample, BOOL isFloat) {
  AudioEndpoint& endpoint = AudioEndpoint::Instance();
  auto lock = endpoint.Lock();
  endpoint.mixFormat =
      AudioEndpoint::MakeMixFormat(sampleRate, channels, bitsPerSample, isFloat != FALSE);
}

// FALSE means that nothing was queued: the endpoint is absent, samples is null, or the queue has
// no room for the whole block.
BOOL WinSim_PlayAudio(const float* samples, UINT32 frames) {
  AudioEndpoint& endpoint = AudioEndpoint::Instance();
  auto lock = endpoint.Lock();
  return endpoint.Queue(samples, frames) ? TRUE : FALSE;
}
