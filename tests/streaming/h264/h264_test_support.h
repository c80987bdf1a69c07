// Frames to feed the encoder, the encoded frames it hands out, and a decoder to read them back.
#pragma once

#include <gtest/gtest.h>
#include <wels/codec_api.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/win_video_encoder.h"

namespace vistrel::test {

struct Bgr {
  uint8_t b, g, r;
};

// A top-down BGRA frame of one colour, rows 4 x width bytes apart.
inline std::vector<uint8_t> SolidFrame(int width, int height, Bgr colour) {
  std::vector<uint8_t> frame(static_cast<size_t>(width) * height * 4);
  for (size_t i = 0; i < frame.size(); i += 4) {
    frame[i] = colour.b;
    frame[i + 1] = colour.g;
    frame[i + 2] = colour.r;
    frame[i + 3] = 0xFF;
  }
  return frame;
}

// Pure colours and their BT.601 limited-range values.
struct ColourCase {
  const char* name;
  Bgr colour;
  uint8_t y, u, v;
};

inline const ColourCase kColourTable[] = {
    {"White", {255, 255, 255}, 235, 128, 128}, {"Black", {0, 0, 0}, 16, 128, 128},
    {"Red", {0, 0, 255}, 82, 90, 240},         {"Green", {0, 255, 0}, 144, 54, 34},
    {"Blue", {255, 0, 0}, 41, 240, 110},
};

inline std::string ColourCaseName(const testing::TestParamInfo<ColourCase>& info) {
  return info.param.name;
}

struct CopiedFrame {
  std::vector<uint8_t> bytes;
  int64_t timestampUs;
  bool keyframe;
};

// Installs a callback on the encoder that copies every encoded frame.
inline std::shared_ptr<std::vector<CopiedFrame>> CollectFrames(IVideoEncoder& encoder) {
  auto frames = std::make_shared<std::vector<CopiedFrame>>();
  WinVideoEncoder::SetEncodedFrameCallback(&encoder, [frames](const EncodedFrame& frame) {
    frames->push_back({std::vector<uint8_t>(frame.data, frame.data + frame.size), frame.timestampUs,
                       frame.keyframe});
  });
  return frames;
}

// The last picture decoded, in planar 4:2:0.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> y, u, v;  // rows of width (luma) and width / 2 (chroma) bytes

  uint8_t Y(int x, int row) const { return y[static_cast<size_t>(row) * width + x]; }
  uint8_t U(int x, int row) const { return u[static_cast<size_t>(row / 2) * (width / 2) + x / 2]; }
  uint8_t V(int x, int row) const { return v[static_cast<size_t>(row / 2) * (width / 2) + x / 2]; }
};

class Decoder {
 public:
  Decoder() {
    WelsCreateDecoder(&decoder);
    SDecodingParam params{};
    params.sVideoProperty.eVideoBsType = VIDEO_BITSTREAM_AVC;
    decoder->Initialize(&params);
  }
  ~Decoder() {
    decoder->Uninitialize();
    WelsDestroyDecoder(decoder);
  }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  // Decodes one access unit; true when it gave a picture.
  bool Decode(const std::vector<uint8_t>& unit, Picture* picture) {
    uint8_t* planes[3] = {};
    SBufferInfo info{};
    if (decoder->DecodeFrameNoDelay(unit.data(), static_cast<int>(unit.size()), planes, &info) !=
            dsErrorFree ||
        info.iBufferStatus != 1) {
      return false;
    }
    const SSysMEMBuffer& layout = info.UsrData.sSystemBuffer;
    picture->width = layout.iWidth;
    picture->height = layout.iHeight;
    Copy(planes[0], layout.iStride[0], layout.iWidth, layout.iHeight, &picture->y);
    Copy(planes[1], layout.iStride[1], layout.iWidth / 2, layout.iHeight / 2, &picture->u);
    Copy(planes[2], layout.iStride[1], layout.iWidth / 2, layout.iHeight / 2, &picture->v);
    return true;
  }

 private:
  static void Copy(const uint8_t* plane, int stride, int width, int height,
                   std::vector<uint8_t>* out) {
    out->resize(static_cast<size_t>(width) * height);
    for (int row = 0; row < height; ++row) {
      std::copy(plane + static_cast<size_t>(row) * stride,
                plane + static_cast<size_t>(row) * stride + width,
                out->data() + static_cast<size_t>(row) * width);
    }
  }

  ISVCDecoder* decoder = nullptr;
};

// Types of the NAL units in an Annex B access unit, in order (4- and 3-byte start codes alike).
inline std::vector<int> NalTypes(const std::vector<uint8_t>& unit) {
  std::vector<int> types;
  for (size_t p = 0; p + 3 < unit.size(); ++p) {
    if (unit[p] == 0 && unit[p + 1] == 0 && unit[p + 2] == 1) {
      types.push_back(unit[p + 3] & 0x1F);
      p += 2;
    }
  }
  return types;
}

}  // namespace vistrel::test
