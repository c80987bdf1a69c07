// A tone on the simulated default audio endpoint, kept about a tenth of a second ahead of the
// clock, so that the streaming server's loopback capture has system audio to send.
#pragma once

#include <chrono>
#include <cstdint>

namespace demo_host {

class SystemTone {
 public:
  // Queues what is missing up to a little ahead of now; call every tick while the tone should play.
  void KeepPlaying();

 private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point queuedUntil{};
  int64_t sample = 0;  // frames played so far, the phase of the tone
};

}  // namespace demo_host
