// Codec selection from the preference and the two start-up probes.
#include <gtest/gtest.h>

#include "codec_selection.h"

namespace vistrel {
namespace {

TEST(CodecSelection, FirstMatchingRowDecides) {
  const struct {
    const char* preference;
    bool vp8;
    bool h264;
    VideoCodec codec;
    const char* line;
  } cases[] = {
      {"vp8", true, true, VideoCodec::Vp8, "[VSL] Codec selected: VP8 (preference)\n"},
      {"vp8", true, false, VideoCodec::Vp8, "[VSL] Codec selected: VP8 (preference)\n"},
      {"h264", true, true, VideoCodec::H264, "[VSL] Codec selected: H.264 (preference)\n"},
      {"vp8", false, true, VideoCodec::H264,
       "[VSL] Codec selected: H.264 (fallback, preferred vp8 unavailable)\n"},
      {"VP8", true, true, VideoCodec::H264,
       "[VSL] Codec selected: H.264 (fallback, preferred VP8 unavailable)\n"},
      {"h264", true, false, VideoCodec::Vp8,
       "[VSL] Codec selected: VP8 (fallback, H.264 unavailable)\n"},
      {"h264", false, false, VideoCodec::None, "[VSL] No video encoder available!\n"},
      {"vp8", false, false, VideoCodec::None, "[VSL] No video encoder available!\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.preference) + (c.vp8 ? " vp8" : "") + (c.h264 ? " h264" : ""));
    const CodecChoice choice = ChooseCodec(c.preference, c.vp8, c.h264);
    EXPECT_EQ(choice.codec, c.codec);
    EXPECT_EQ(choice.line, c.line);
  }
}

}  // namespace
}  // namespace vistrel
