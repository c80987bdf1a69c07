// The simulated default render endpoint: its mix format, what is queued to play, and the loopback
// streams that receive what plays. The endpoint's clock advances in 10 ms periods of real time
// whenever a stream or the player looks at it.
#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "winapi/audio.h"

namespace winapi_impl {

struct AudioPacket {
  std::vector<BYTE> bytes;  // frames in the mix format
  UINT32 frames = 0;
  bool silent = false;
};

// One started loopback client's buffer: at most its buffer duration of packets, the oldest dropped.
struct LoopbackStream {
  std::deque<AudioPacket> packets;
  size_t capacityPackets = 1;
  bool frontHeld = false;  // handed out by GetBuffer and not yet released
};

class AudioEndpoint {
 public:
  static AudioEndpoint& Instance();

  std::unique_lock<std::mutex> Lock() { return std::unique_lock(mutex); }

  // The rest requires the lock.
  bool present = true;
  // The format is packed: aligned here so that its GUID can be compared in place.
  alignas(8) WAVEFORMATEXTENSIBLE mixFormat = DefaultMixFormat();

  static WAVEFORMATEXTENSIBLE DefaultMixFormat();
  static WAVEFORMATEXTENSIBLE MakeMixFormat(DWORD rate, WORD channels, WORD bits, bool isFloat);
  UINT32 PacketFrames() const { return mixFormat.Format.nSamplesPerSec / 100; }

  bool Queue(const float* samples, UINT32 frames);
  // Produces the periods that have passed since the last call and hands them to every stream.
  void Advance();
  void AddStream(const std::shared_ptr<LoopbackStream>& stream);
  void RemoveStream(const std::shared_ptr<LoopbackStream>& stream);

 private:
  AudioPacket NextPacket();

  std::mutex mutex;
  std::deque<float> queued;
  std::vector<std::shared_ptr<LoopbackStream>> streams;
  std::chrono::steady_clock::time_point origin = std::chrono::steady_clock::now();
  int64_t periodsDone = 0;
};

}  // namespace winapi_impl
