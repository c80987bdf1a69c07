#include "system_tone.h"

#include <cmath>
#include <vector>

#include "winapi/sim/audio.h"

namespace demo_host {
namespace {

// The endpoint's default mix format: 48 kHz float stereo.
constexpr int Rate = 48000;
constexpr int Channels = 2;
constexpr auto Lead = std::chrono::milliseconds(100);

}  // namespace

void SystemTone::KeepPlaying() {
  const Clock::time_point now = Clock::now();
  if (queuedUntil < now) queuedUntil = now;  // played out: start again from now
  const auto missing =
      std::chrono::duration_cast<std::chrono::microseconds>(now + Lead - queuedUntil);
  const int64_t frames = missing.count() * Rate / 1000000;
  if (frames <= 0) return;
  std::vector<float> samples(static_cast<size_t>(frames) * Channels);
  for (int64_t i = 0; i < frames; ++i, ++sample) {
    // A4 with a slow swell, so that it is recognisable as the host's and not noise.
    const double t = static_cast<double>(sample) / Rate;
    const float value = static_cast<float>(0.2 * (0.6 + 0.4 * std::sin(2 * M_PI * 0.5 * t)) *
                                           std::sin(2 * M_PI * 440.0 * t));
    for (int channel = 0; channel < Channels; ++channel)
      samples[static_cast<size_t>(i) * Channels + channel] = value;
  }
  if (WinSim_PlayAudio(samples.data(), static_cast<UINT32>(frames)))
    queuedUntil += std::chrono::microseconds(frames * 1000000 / Rate);
}

}  // namespace demo_host
