#include "codec_selection.h"

namespace vistrel {

CodecChoice ChooseCodec(const std::string& preference, bool vp8Available, bool h264Available) {
  if (preference == "vp8" && vp8Available) {
    return {VideoCodec::Vp8, "[VSL] Codec selected: VP8 (preference)\n"};
  }
  if (preference == "h264" && h264Available) {
    return {VideoCodec::H264, "[VSL] Codec selected: H.264 (preference)\n"};
  }
  if (h264Available) {
    return {VideoCodec::H264,
            "[VSL] Codec selected: H.264 (fallback, preferred " + preference + " unavailable)\n"};
  }
  if (vp8Available) {
    return {VideoCodec::Vp8, "[VSL] Codec selected: VP8 (fallback, H.264 unavailable)\n"};
  }
  return {VideoCodec::None, "[VSL] No video encoder available!\n"};
}

}  // namespace vistrel
