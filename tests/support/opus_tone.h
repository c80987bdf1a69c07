// A steady tone encoded with libopus: 20 ms stereo frames at 48 kHz, as the audio track carries.
#pragma once

#include <opus/opus.h>

#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <vector>

class OpusTone {
 public:
  static constexpr int SampleRate = 48000;
  static constexpr int FrameSamples = SampleRate / 50;

  explicit OpusTone(double frequency = 440.0) : frequency(frequency) {
    int error = 0;
    encoder = opus_encoder_create(SampleRate, 2, OPUS_APPLICATION_AUDIO, &error);
    if (error != OPUS_OK || encoder == nullptr)
      throw std::runtime_error("libopus encoder creation failed");
  }
  ~OpusTone() { opus_encoder_destroy(encoder); }
  OpusTone(const OpusTone&) = delete;
  OpusTone& operator=(const OpusTone&) = delete;

  std::vector<std::byte> NextFrame() {
    float samples[FrameSamples * 2];
    for (int i = 0; i < FrameSamples; ++i, ++sample) {
      float value = float(0.3 * std::sin(2 * M_PI * frequency * double(sample) / SampleRate));
      samples[2 * i] = samples[2 * i + 1] = value;
    }
    std::vector<std::byte> packet(1500);
    int size =
        opus_encode_float(encoder, samples, FrameSamples,
                          reinterpret_cast<unsigned char*>(packet.data()), int(packet.size()));
    if (size < 0) throw std::runtime_error("libopus encoding failed");
    packet.resize(size_t(size));
    return packet;
  }

 private:
  OpusEncoder* encoder = nullptr;
  double frequency;
  long sample = 0;
};
