// What the audio send path keeps between capture packets: the samples not yet making a whole Opus
// frame, and the connection they are meant for.
#pragma once

#include <rtc/rtc.hpp>

#include <memory>
#include <mutex>

#include "opus_audio_encoder.h"

namespace vistrel {

struct AudioSendState {
  // A leaf, held while one packet is encoded and sent: audio arrives on one thread, but nothing
  // stops a second caller.
  std::mutex mutex;
  OpusAudioEncoder encoder;
  // The audio configuration of the connection that the buffered samples belong to: a new offer
  // makes a new one, and what was buffered for the old connection is dropped.
  std::weak_ptr<rtc::RtpPacketizationConfig> config;
};

}  // namespace vistrel
