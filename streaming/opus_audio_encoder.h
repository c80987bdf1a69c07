// System audio for the Opus track: interleaved float packets of any rate and channel count in,
// 20 ms stereo Opus frames at 48 kHz out, each stamped on the track's 48 kHz clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct OpusEncoder;
struct SpeexResamplerState_;

namespace vistrel {

// Folds frames x channels interleaved samples into frames x 2. Mono goes to both sides; the front
// pair (channels 0 and 1 in every Windows layout) is kept, and each further channel is added to both
// sides at -3 dB: a packet carries no channel mask to place it better. The sum is scaled so that a
// full-scale signal on every channel stays full scale.
void MixToStereo(const float* samples, size_t frames, int32_t channels, float* stereo);

class OpusAudioEncoder {
 public:
  static constexpr int32_t SampleRate = 48000;
  static constexpr int32_t FrameSamples = SampleRate / 50;  // 20 ms
  static constexpr int32_t BitrateCeiling = 96000;          // the offer's maxaveragebitrate
  static constexpr int32_t MinInputRate = 8000;
  static constexpr int32_t MaxInputRate = 384000;
  // How far a packet's time stamp may stray from where the stream's samples put it and still
  // continue the stream: capture jitter stays well inside, a restart or a lost packet does not.
  static constexpr int32_t ContinuityTicks = SampleRate / 10;

  // One encoded frame and its RTP time stamp; data is valid during the call only.
  using FrameSink = std::function<void(const uint8_t* data, int32_t size, uint32_t rtpTimestamp)>;

  OpusAudioEncoder();
  ~OpusAudioEncoder();
  OpusAudioEncoder(const OpusAudioEncoder&) = delete;
  OpusAudioEncoder& operator=(const OpusAudioEncoder&) = delete;

  // Adds one capture packet whose first sample falls on packetTimestamp (48 kHz ticks) and hands
  // every completed frame to sink. Frames of one continuous stream advance by FrameSamples; a packet
  // that does not continue the samples buffered so far (a gap, a new format) starts a new stream at
  // its own time stamp. A packet of a rate or channel count that cannot be encoded is dropped.
  // Throws std::runtime_error when libopus or the resampler fails.
  void Encode(const float* samples, uint32_t frames, int32_t channels, int32_t sampleRate,
              uint32_t packetTimestamp, const FrameSink& sink);
  // Drops the samples buffered between packets: the next packet starts a new stream.
  void Reset();

 private:
  void Restart(int32_t channels, int32_t sampleRate, uint32_t packetTimestamp);
  void Resample(const float* stereo, uint32_t frames);
  void Drain(const FrameSink& sink);

  OpusEncoder* opus = nullptr;
  SpeexResamplerState_* resampler = nullptr;
  int32_t resamplerRate = 0;
  bool streaming = false;
  int32_t streamChannels = 0;
  int32_t streamRate = 0;
  uint32_t streamStart = 0;      // time stamp of the stream's first sample
  int64_t inputFrames = 0;       // captured frames the stream has taken in
  int64_t framesSent = 0;        // Opus frames the stream has put out
  std::vector<float> mixed;      // one chunk of the packet, stereo at the input rate
  std::vector<float> resampled;  // the same chunk at 48 kHz
  std::vector<float> pending;    // stereo samples at 48 kHz not yet encoded, under one frame
  std::vector<uint8_t> packet;
};

}  // namespace vistrel
