// What comes out of the encoder: Annex B with 4-byte start codes, IDRs where asked for, and pictures
// that decode to the size and colours that went in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "h264_test_support.h"
#include "winapi/sim/mediafoundation.h"

namespace vistrel {
namespace {

using test::Bgr;
using test::CollectFrames;
using test::Decoder;
using test::Picture;
using test::SolidFrame;

constexpr Bgr kRed{0, 0, 255};
constexpr Bgr kBlue{255, 0, 0};

struct KeyFrameCase {
  const char* name;
  std::vector<uint8_t> bytes;
  bool keyframe;
};

class KeyFrameTest : public testing::TestWithParam<KeyFrameCase> {};

TEST_P(KeyFrameTest, LooksForAnIdrSliceAfterAFourByteStartCode) {
  const KeyFrameCase& c = GetParam();
  EXPECT_EQ(ContainsIdrSlice(c.bytes.data(), c.bytes.size()), c.keyframe);
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeyFrameTest,
    testing::Values(KeyFrameCase{"IdrFirst", {0, 0, 0, 1, 0x65, 0x88}, true},
                    KeyFrameCase{"IdrAfterParameterSets",
                                 {0, 0, 0, 1, 0x67, 0x42, 0, 0, 0, 1, 0x68, 0, 0, 0, 1, 0x65},
                                 true},
                    KeyFrameCase{"IdrOfLowPriority", {0, 0, 0, 1, 0x25, 0x88}, true},
                    KeyFrameCase{"FiveBytes", {0, 0, 0, 1, 0x65}, true},
                    KeyFrameCase{"ThreeByteStartCode", {0, 0, 1, 0x65, 0x88, 0x80}, false},
                    KeyFrameCase{"ThreeByteIdrAfterNonIdr",
                                 {0, 0, 0, 1, 0x41, 0x9a, 0, 0, 1, 0x65, 0x88},
                                 false},
                    KeyFrameCase{"NonIdrSlice", {0, 0, 0, 1, 0x41, 0x9a, 0x00}, false},
                    KeyFrameCase{"FourBytes", {0, 0, 0, 1}, false},
                    KeyFrameCase{"Empty", {}, false}),
    [](const testing::TestParamInfo<KeyFrameCase>& info) { return info.param.name; });

void Paint(std::vector<uint8_t>& frame, int width, int left, int top, int right, int bottom,
           Bgr colour) {
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      uint8_t* p = &frame[(static_cast<size_t>(y) * width + x) * 4];
      p[0] = colour.b;
      p[1] = colour.g;
      p[2] = colour.r;
    }
  }
}

// A frame with a left half and a right half of two colours.
std::vector<uint8_t> HalvesFrame(int width, int height, Bgr left, Bgr right) {
  std::vector<uint8_t> frame = SolidFrame(width, height, left);
  Paint(frame, width, width / 2, 0, width, height, right);
  return frame;
}

// Encodes frames in order (the first as a key frame) and decodes the last.
Picture EncodeAndDecode(IVideoEncoder& encoder, const std::vector<std::vector<uint8_t>>& frames,
                        int width, int height) {
  auto out = CollectFrames(encoder);
  Decoder decoder;
  Picture picture;
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_TRUE(encoder.Encode(frames[i].data(), width * 4, width, height,
                               static_cast<int64_t>(i) * 33333, i == 0));
  }
  EXPECT_EQ(out->size(), frames.size());
  bool decoded = false;
  for (const auto& frame : *out) decoded = decoder.Decode(frame.bytes, &picture);
  EXPECT_TRUE(decoded);
  return picture;
}

// Decoded values are near what went in: lossy coding moves them a little.
void ExpectColourAt(const Picture& picture, int x, int y, uint8_t expectY, uint8_t expectU,
                    uint8_t expectV) {
  const int tolerance = 4;
  EXPECT_LE(std::abs(picture.Y(x, y) - expectY), tolerance) << "Y at " << x << "," << y;
  EXPECT_LE(std::abs(picture.U(x, y) - expectU), tolerance) << "U at " << x << "," << y;
  EXPECT_LE(std::abs(picture.V(x, y) - expectV), tolerance) << "V at " << x << "," << y;
}

using test::ColourCase;

class DecodedColours : public testing::TestWithParam<ColourCase> {};

TEST_P(DecodedColours, MatchTheConvertedFrame) {
  const ColourCase& c = GetParam();
  WinVideoEncoder encoder;
  ASSERT_TRUE(encoder.Initialize(320, 240, 30, 2000));
  Picture picture = EncodeAndDecode(encoder, {SolidFrame(320, 240, c.colour)}, 320, 240);
  ASSERT_EQ(picture.width, 320);
  ASSERT_EQ(picture.height, 240);
  ExpectColourAt(picture, 160, 120, c.y, c.u, c.v);
}

INSTANTIATE_TEST_SUITE_P(Table, DecodedColours, testing::ValuesIn(test::kColourTable),
                         test::ColourCaseName);

TEST(EncodedOutput, PadsASmallerFrameWithBlackAndCropsALargerOne) {
  WinVideoEncoder encoder;
  ASSERT_TRUE(encoder.Initialize(1280, 720, 30, 4000));

  Picture padded = EncodeAndDecode(encoder, {SolidFrame(640, 360, kRed)}, 640, 360);
  ASSERT_EQ(padded.width, 1280);
  ASSERT_EQ(padded.height, 720);
  ExpectColourAt(padded, 320, 180, 82, 90, 240);
  ExpectColourAt(padded, 960, 180, 16, 128, 128);
  ExpectColourAt(padded, 320, 540, 16, 128, 128);
  ExpectColourAt(padded, 1200, 680, 16, 128, 128);

  // Only the red top-left 1280 x 720 of a blue 1920 x 1080 frame is kept.
  std::vector<uint8_t> large = SolidFrame(1920, 1080, kBlue);
  Paint(large, 1920, 0, 0, 1280, 720, kRed);
  Picture cropped = EncodeAndDecode(encoder, {large}, 1920, 1080);
  ASSERT_EQ(cropped.width, 1280);
  ExpectColourAt(cropped, 320, 360, 82, 90, 240);
  ExpectColourAt(cropped, 1200, 700, 82, 90, 240);
}

// A transform that reads its input at a padded stride still gets the picture unsheared.
TEST(EncodedOutput, FollowsAStrideThatTheTransformChose) {
  MFSimEncoderTransform padded{};
  padded.strideReport = MFSimStrideFixed;
  padded.reportedStride = 384;
  MFSim_RegisterEncoderTransform(&padded, TRUE);
  WinVideoEncoder encoder;
  ASSERT_TRUE(encoder.Initialize(320, 240, 30, 2000));
  Picture picture = EncodeAndDecode(encoder, {HalvesFrame(320, 240, kRed, kBlue)}, 320, 240);
  ExpectColourAt(picture, 60, 20, 82, 90, 240);
  ExpectColourAt(picture, 260, 220, 41, 240, 110);
}

// OpenH264 cannot code a small picture of saturated colour noise and ends itself; the frame is refused,
// and the next one starts the stream afresh instead of every later frame failing too.
TEST(EncodedOutput, GoesOnAfterAFrameTheCodecRefused) {
  WinVideoEncoder encoder;
  ASSERT_TRUE(encoder.Initialize(320, 240, 30, 2000));
  auto out = CollectFrames(encoder);
  std::vector<uint8_t> noise(320 * 240 * 4);
  std::minstd_rand random(7);
  for (uint8_t& byte : noise) byte = (random() & 1) ? 255 : 0;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(encoder.Encode(noise.data(), 320 * 4, 320, 240, 0, false));
  testing::internal::GetCapturedStderr();

  std::vector<uint8_t> red = SolidFrame(320, 240, kRed);
  ASSERT_TRUE(encoder.Encode(red.data(), 320 * 4, 320, 240, 1, false));
  ASSERT_EQ(out->size(), 1u);
  EXPECT_TRUE(out->front().keyframe);
  Decoder decoder;
  Picture picture;
  ASSERT_TRUE(decoder.Decode(out->front().bytes, &picture));
  ExpectColourAt(picture, 160, 120, 82, 90, 240);
}

TEST(EncodedOutput, IsAnnexBWithFourByteStartCodesAndIdrsWhereForced) {
  WinVideoEncoder encoder;
  ASSERT_TRUE(encoder.Initialize(320, 240, 30, 1000));
  auto out = CollectFrames(encoder);
  const bool forced[] = {true, false, false, true, false, false};
  for (int i = 0; i < 6; ++i) {
    // A moving picture, so no frame is skipped for being the same as the last.
    std::vector<uint8_t> frame =
        HalvesFrame(320, 240, {static_cast<uint8_t>(40 * i), 90, 30}, kBlue);
    ASSERT_TRUE(encoder.Encode(frame.data(), 320 * 4, 320, 240, 100000 + i, forced[i]));
  }
  ASSERT_EQ(out->size(), 6u);
  for (int i = 0; i < 6; ++i) {
    const std::vector<uint8_t>& bytes = (*out)[i].bytes;
    SCOPED_TRACE(i);
    EXPECT_EQ((*out)[i].keyframe, forced[i]);
    EXPECT_EQ((*out)[i].timestampUs, 100000 + i);
    ASSERT_GE(bytes.size(), 5u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4),
              (std::vector<uint8_t>{0, 0, 0, 1}));
    for (size_t p = 1; p + 2 < bytes.size(); ++p) {
      if (bytes[p] == 0 && bytes[p + 1] == 0 && bytes[p + 2] == 1) {
        EXPECT_EQ(bytes[p - 1], 0) << "3-byte start code at " << p;
      }
    }
    EXPECT_EQ(test::NalTypes(bytes),
              forced[i] ? (std::vector<int>{7, 8, 5}) : (std::vector<int>{1}));
  }
  // Constrained baseline: profile_idc 66 with constraint_set1_flag.
  const std::vector<uint8_t>& sps = out->front().bytes;
  EXPECT_EQ(sps[5], 0x42);
  EXPECT_TRUE(sps[6] & 0x40);
}

}  // namespace
}  // namespace vistrel
