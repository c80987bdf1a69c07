#include "opus_audio_encoder.h"

#include <opus/opus.h>
#include <speex/speex_resampler.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace vistrel {

namespace {

// A packet is taken in chunks of this many frames, so the work buffers stay small whatever the
// capture hands over.
constexpr uint32_t ChunkFrames = 1024;
constexpr float FoldGain = 0.70710678f;
// Room for the largest packet libopus makes for one frame.
constexpr int32_t MaxPacketBytes = 1500;
// Loss the encoder plans for: without it, in-band FEC is never put into a frame.
constexpr int32_t ExpectedLossPercent = 10;

[[noreturn]] void Fail(const char* what, int error) {
  throw std::runtime_error(std::string(what) + ": " + opus_strerror(error));
}

}  // namespace

void MixToStereo(const float* samples, size_t frames, int32_t channels, float* stereo) {
  if (channels == 1) {
    for (size_t i = 0; i < frames; ++i) stereo[2 * i] = stereo[2 * i + 1] = samples[i];
    return;
  }
  const size_t count = size_t(channels);
  const float scale = 1.0f / (1.0f + FoldGain * float(count - 2));
  for (size_t i = 0; i < frames; ++i) {
    const float* frame = samples + i * count;
    float folded = 0;
    for (size_t c = 2; c < count; ++c) folded += frame[c];
    stereo[2 * i] = (frame[0] + FoldGain * folded) * scale;
    stereo[2 * i + 1] = (frame[1] + FoldGain * folded) * scale;
  }
}

OpusAudioEncoder::OpusAudioEncoder() = default;

OpusAudioEncoder::~OpusAudioEncoder() {
  if (opus != nullptr) opus_encoder_destroy(opus);
  if (resampler != nullptr) speex_resampler_destroy(resampler);
}

void OpusAudioEncoder::Reset() {
  streaming = false;
  pending.clear();
}

void OpusAudioEncoder::Restart(int32_t channels, int32_t sampleRate, uint32_t packetTimestamp) {
  pending.clear();
  if (opus == nullptr) {
    int error = OPUS_OK;
    OpusEncoder* created = opus_encoder_create(SampleRate, 2, OPUS_APPLICATION_AUDIO, &error);
    if (error != OPUS_OK || created == nullptr) Fail("opus encoder", error);
    opus = created;
    opus_encoder_ctl(opus, OPUS_SET_BITRATE(BitrateCeiling));
    opus_encoder_ctl(opus, OPUS_SET_INBAND_FEC(1));
    opus_encoder_ctl(opus, OPUS_SET_PACKET_LOSS_PERC(ExpectedLossPercent));
  } else {
    opus_encoder_ctl(opus, OPUS_RESET_STATE);
  }
  if (sampleRate != SampleRate && sampleRate != resamplerRate) {
    if (resampler != nullptr) speex_resampler_destroy(resampler);
    resampler = nullptr;
    resamplerRate = 0;
    int error = RESAMPLER_ERR_SUCCESS;
    resampler = speex_resampler_init(2, spx_uint32_t(sampleRate), SampleRate,
                                     SPEEX_RESAMPLER_QUALITY_DESKTOP, &error);
    if (resampler == nullptr) {
      throw std::runtime_error(std::string("resampler: ") + speex_resampler_strerror(error));
    }
    resamplerRate = sampleRate;
  } else if (resampler != nullptr) {
    speex_resampler_reset_mem(resampler);
  }
  streaming = true;
  streamChannels = channels;
  streamRate = sampleRate;
  streamStart = packetTimestamp;
  inputFrames = 0;
  framesSent = 0;
}

void OpusAudioEncoder::Encode(const float* samples, uint32_t frames, int32_t channels,
                              int32_t sampleRate, uint32_t packetTimestamp, const FrameSink& sink) {
  if (samples == nullptr || frames == 0 || channels < 1 || sampleRate < MinInputRate ||
      sampleRate > MaxInputRate) {
    return;
  }
  bool continues = streaming && channels == streamChannels && sampleRate == streamRate;
  if (continues) {
    const uint32_t expected = streamStart + uint32_t(inputFrames * SampleRate / streamRate);
    const int32_t drift = int32_t(packetTimestamp - expected);
    continues = drift >= -ContinuityTicks && drift <= ContinuityTicks;
  }
  if (!continues) Restart(channels, sampleRate, packetTimestamp);

  mixed.resize(size_t(ChunkFrames) * 2);
  for (uint32_t done = 0; done < frames;) {
    const uint32_t chunk = std::min(frames - done, ChunkFrames);
    MixToStereo(samples + size_t(done) * size_t(channels), chunk, channels, mixed.data());
    Resample(mixed.data(), chunk);
    inputFrames += chunk;
    done += chunk;
    Drain(sink);
  }
}

void OpusAudioEncoder::Resample(const float* stereo, uint32_t frames) {
  if (streamRate == SampleRate) {
    pending.insert(pending.end(), stereo, stereo + size_t(frames) * 2);
    return;
  }
  // Room for every output frame of the chunk at the highest ratio, plus the filter's rounding.
  const size_t room = size_t(frames) * SampleRate / MinInputRate + 16;
  resampled.resize(room * 2);
  spx_uint32_t taken = frames;
  spx_uint32_t made = spx_uint32_t(room);
  const int error =
      speex_resampler_process_interleaved_float(resampler, stereo, &taken, resampled.data(), &made);
  if (error != RESAMPLER_ERR_SUCCESS) {
    throw std::runtime_error(std::string("resampler: ") + speex_resampler_strerror(error));
  }
  pending.insert(pending.end(), resampled.data(), resampled.data() + size_t(made) * 2);
}

void OpusAudioEncoder::Drain(const FrameSink& sink) {
  packet.resize(MaxPacketBytes);
  const size_t frameValues = size_t(FrameSamples) * 2;
  while (pending.size() >= frameValues) {
    const int32_t size =
        opus_encode_float(opus, pending.data(), FrameSamples, packet.data(), MaxPacketBytes);
    // The frame leaves the buffer before it is handed on, so a sink that throws loses only it.
    pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(frameValues));
    if (size < 0) Fail("opus encode", size);
    const uint32_t timestamp = streamStart + uint32_t(framesSent * FrameSamples);
    ++framesSent;
    sink(packet.data(), size, timestamp);
  }
}

}  // namespace vistrel
