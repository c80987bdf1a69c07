// Which video codec the server uses, from the preference and what the start-up probes found.
#pragma once

#include <string>

namespace vistrel {

enum class VideoCodec { None, Vp8, H264 };

struct CodecChoice {
  VideoCodec codec;
  std::string line;  // the line for standard error, with its line feed
};

// The first matching rule wins: the preferred codec when available, then H.264, then VP8.
CodecChoice ChooseCodec(const std::string& preference, bool vp8Available, bool h264Available);

}  // namespace vistrel
