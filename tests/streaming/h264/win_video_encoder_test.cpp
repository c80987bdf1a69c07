// Negotiation, strides, start-up and the failure lines of the encoder, over transforms that tests
// register around the default one.
#include "media/win_video_encoder.h"

#include <gtest/gtest.h>

#include <string>

#include "h264_test_support.h"
#include "media/media_factories.h"
#include "winapi/sim/mediafoundation.h"

namespace vistrel {
namespace {

using test::CollectFrames;
using test::SolidFrame;

const char kStartup[] = "[VSL-Encoder] MFStartup OK (global, once)\n";
const char kAvailH264[] = "[VSL-Encoder]   AvailOutType[0]: subtype=34363248-0000-... 0x0\n";
const char kBt601[] = "[VSL-Encoder] Using BT.601 limited-range (Y 16-235)\n";

LONG Register(MFSimEncoderTransform transform, bool aheadOfDefault = true) {
  return MFSim_RegisterEncoderTransform(&transform, aheadOfDefault ? TRUE : FALSE);
}

MFSimTransformLog LogOf(LONG id) {
  MFSimTransformLog log{};
  EXPECT_TRUE(MFSim_GetTransformLog(id, &log));
  return log;
}

class WinVideoEncoderTest : public testing::Test {
 protected:
  // Initialize, returning what it wrote to standard error.
  std::string Initialize(int width, int height, int fps = 30, int kbps = 2000) {
    testing::internal::CaptureStderr();
    initialized = encoder.Initialize(width, height, fps, kbps);
    return testing::internal::GetCapturedStderr();
  }

  WinVideoEncoder encoder;
  bool initialized = false;
};

TEST_F(WinVideoEncoderTest, FallsThroughTransformsThatCannotStreamToTheFirstThatCan) {
  MFSimEncoderTransform broken{};
  broken.friendlyName = L"Broken activation";
  broken.activateResult = E_FAIL;
  MFSimEncoderTransform empty{};  // no name, and activation hands out nothing
  empty.activateYieldsNull = TRUE;
  MFSimEncoderTransform refusesOutput{};
  refusesOutput.friendlyName = L"Refuses output";
  refusesOutput.setOutputTypeResult = MF_E_INVALIDMEDIATYPE;
  MFSimEncoderTransform refusesInput{};
  refusesInput.friendlyName = L"Refuses input";
  refusesInput.setInputTypeResult = MF_E_INVALIDMEDIATYPE;
  MFSimEncoderTransform noStreaming{};
  noStreaming.friendlyName = L"No streaming";
  noStreaming.beginStreamingResult = E_UNEXPECTED;
  const LONG failing[] = {Register(broken), Register(empty), Register(refusesOutput),
                          Register(refusesInput), Register(noStreaming)};
  const LONG untried = Register(MFSimEncoderTransform{}, false);

  const std::string log = Initialize(640, 480);

  ASSERT_TRUE(initialized);
  EXPECT_EQ(log, std::string(kStartup) +
                     "[VSL-Encoder] Trying MFT[0]: Broken activation (640x480)\n"
                     "[VSL-Encoder]   ActivateObject failed: 0x80004005\n"
                     "[VSL-Encoder] Trying MFT[1]: (unknown) (640x480)\n"
                     "[VSL-Encoder]   ActivateObject failed: 0x0\n"
                     "[VSL-Encoder] Trying MFT[2]: Refuses output (640x480)\n" +
                     kAvailH264 +
                     "[VSL-Encoder]   SetOutputType 640x480 failed: 0xc00d36b4\n"
                     "[VSL-Encoder] Trying MFT[3]: Refuses input (640x480)\n" +
                     kAvailH264 +
                     "[VSL-Encoder]   SetInputType failed: 0xc00d36b4\n"
                     "[VSL-Encoder] Trying MFT[4]: No streaming (640x480)\n" +
                     kAvailH264 +
                     "[VSL-Encoder]   BEGIN_STREAMING failed: 0x8000ffff\n"
                     "[VSL-Encoder] Trying MFT[5]: OpenH264 Video Encoder MFT (640x480)\n" +
                     kAvailH264 + kBt601 +
                     "[VSL-Encoder] MFT negotiated stride=640 (our stride=640)\n"
                     "[VSL-Encoder] H.264 encoder OK: src=640x480 enc=640x480 stride=640 "
                     "bufSize=460800 @30fps "
                     "2000kbps\n");
  for (LONG id : failing) {
    EXPECT_EQ(LogOf(id).activations, 1) << id;
    EXPECT_EQ(LogOf(id).shutdowns, 1) << id;
  }
  EXPECT_EQ(LogOf(untried).activations, 0);
}

TEST_F(WinVideoEncoderTest, ReportsWhenNoTransformIsFoundOrNoneNegotiates) {
  MFSim_SetDefaultEncoderRegistered(FALSE);
  EXPECT_EQ(Initialize(320, 240),
            std::string(kStartup) + "[VSL-Encoder] No H.264 MFT found, HW encoding unavailable\n");
  EXPECT_FALSE(initialized);

  MFSimEncoderTransform refuses{};
  refuses.friendlyName = L"Refuses output";
  refuses.setOutputTypeResult = MF_E_INVALIDMEDIATYPE;
  Register(refuses);
  EXPECT_EQ(Initialize(320, 240),
            std::string("[VSL-Encoder] Trying MFT[0]: Refuses output (320x240)\n") + kAvailH264 +
                "[VSL-Encoder]   SetOutputType 320x240 failed: 0xc00d36b4\n"
                "[VSL-Encoder] All H.264 MFTs failed negotiation\n");
  EXPECT_FALSE(initialized);
  EXPECT_FALSE(encoder.IsInitialized());
  EXPECT_FALSE(encoder.Encode(SolidFrame(320, 240, {}).data(), 1280, 320, 240, 0, false));
}

// Start-up is tried again after a failure, and happens once in the process after a success.
TEST_F(WinVideoEncoderTest, StartsMediaFoundationOnceAndRetriesAFailedStart) {
  MFSim_FailNextStartup(E_OUTOFMEMORY);
  EXPECT_EQ(Initialize(320, 240), "[VSL-Encoder] MFStartup failed: 0x8007000e\n");
  EXPECT_FALSE(initialized);

  EXPECT_EQ(Initialize(320, 240).find(kStartup), 0u);
  EXPECT_TRUE(initialized);
  encoder.Shutdown();

  WinVideoEncoder another;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(another.Initialize(320, 240, 15, 1000));
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("MFStartup"), std::string::npos);
}

struct AlignmentCase {
  int width, height;
  const char* alignmentLine;  // null: none
  const char* okLine;
};

class WinVideoEncoderAlignment : public WinVideoEncoderTest,
                                 public testing::WithParamInterface<AlignmentCase> {};

TEST_P(WinVideoEncoderAlignment, EncodesAtTheEvenSize) {
  const AlignmentCase& c = GetParam();
  const std::string log = Initialize(c.width, c.height);
  ASSERT_TRUE(initialized);
  EXPECT_EQ(log.find("Aligned dimensions") != std::string::npos, c.alignmentLine != nullptr);
  if (c.alignmentLine) {
    EXPECT_NE(log.find(c.alignmentLine), std::string::npos) << log;
  }
  EXPECT_NE(log.find(c.okLine), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Table, WinVideoEncoderAlignment,
    testing::Values(
        AlignmentCase{
            1279, 719,
            "[VSL-Encoder] Aligned dimensions 1279x719 -> 1280x720 (H.264 even requirement)\n",
            "H.264 encoder OK: src=1279x719 enc=1280x720 stride=1280 bufSize=1382400 @30fps"},
        AlignmentCase{
            1280, 720, nullptr,
            "H.264 encoder OK: src=1280x720 enc=1280x720 stride=1280 bufSize=1382400 @30fps"}));

struct StrideCase {
  const char* name;
  MFSimStrideReport report;
  UINT32 reported;
  const char* strideLine;  // null: none
  const char* okLine;
};

class WinVideoEncoderStride : public WinVideoEncoderTest,
                              public testing::WithParamInterface<StrideCase> {};

TEST_P(WinVideoEncoderStride, AdoptsOnlyAReportedStrideThatHoldsARow) {
  const StrideCase& c = GetParam();
  MFSimEncoderTransform transform{};
  transform.strideReport = c.report;
  transform.reportedStride = c.reported;
  Register(transform);

  const std::string log = Initialize(640, 360);

  ASSERT_TRUE(initialized);
  const bool anyStrideLine = log.find("MFT negotiated stride") != std::string::npos ||
                             log.find("MFT did not report stride") != std::string::npos;
  EXPECT_EQ(anyStrideLine, c.strideLine != nullptr) << log;
  if (c.strideLine) {
    EXPECT_NE(log.find(c.strideLine), std::string::npos) << log;
  }
  EXPECT_NE(log.find(c.okLine), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Table, WinVideoEncoderStride,
    testing::Values(StrideCase{"Padded", MFSimStrideFixed, 704,
                               "[VSL-Encoder] MFT negotiated stride=704 (our stride=640)\n",
                               "enc=640x360 stride=704 bufSize=380160 "},
                    StrideCase{"Zero", MFSimStrideStated, 0,
                               "[VSL-Encoder] MFT did not report stride, using width=640\n",
                               "enc=640x360 stride=640 bufSize=345600 "},
                    // narrower than a row: the rows would overlap, so the width stays the stride
                    StrideCase{"Narrower", MFSimStrideStated, 320,
                               "[VSL-Encoder] MFT negotiated stride=320 (our stride=640)\n",
                               "enc=640x360 stride=640 bufSize=345600 "},
                    StrideCase{"NoCurrentType", MFSimNoCurrentInputType, 0, nullptr,
                               "enc=640x360 stride=640 bufSize=345600 "}),
    [](const testing::TestParamInfo<StrideCase>& info) { return info.param.name; });

TEST_F(WinVideoEncoderTest, InitializeOnAnInitialisedEncoderChangesNothing) {
  ASSERT_FALSE(Initialize(640, 360).empty());
  EXPECT_EQ(Initialize(1280, 720), "");
  EXPECT_TRUE(initialized);
  auto frames = CollectFrames(encoder);
  std::vector<uint8_t> frame = SolidFrame(1280, 720, {40, 80, 120});
  ASSERT_TRUE(encoder.Encode(frame.data(), 1280 * 4, 1280, 720, 0, true));
  test::Decoder decoder;
  test::Picture picture;
  ASSERT_EQ(frames->size(), 1u);
  ASSERT_TRUE(decoder.Decode(frames->front().bytes, &picture));
  EXPECT_EQ(picture.width, 640);
  EXPECT_EQ(picture.height, 360);
}

TEST_F(WinVideoEncoderTest, FeedsSamplesInHundredNanosecondUnitsAndEndsStreamingOnShutdown) {
  const LONG id = Register(MFSimEncoderTransform{});
  ASSERT_FALSE(Initialize(320, 240, 30).empty());
  std::vector<uint8_t> frame = SolidFrame(320, 240, {1, 2, 3});
  ASSERT_TRUE(encoder.Encode(frame.data(), 320 * 4, 320, 240, 1234567, false));
  EXPECT_EQ(LogOf(id).lastSampleTime, 12345670);
  EXPECT_EQ(LogOf(id).lastSampleDuration, 333333);
  EXPECT_FALSE(encoder.Encode(nullptr, 320 * 4, 320, 240, 0,
                              false));  // no pixels: refused before the transform
  EXPECT_EQ(LogOf(id).inputs, 1);

  encoder.Shutdown();
  encoder.Shutdown();
  EXPECT_FALSE(encoder.IsInitialized());
  EXPECT_EQ(LogOf(id).endStreamings, 1);
  EXPECT_FALSE(encoder.Encode(frame.data(), 320 * 4, 320, 240, 0, false));
}

TEST_F(WinVideoEncoderTest, FlushDrainsOnlyAnEncoderWithATransform) {
  const LONG id = Register(MFSimEncoderTransform{});
  auto frames = CollectFrames(encoder);
  encoder.Flush();
  EXPECT_EQ(LogOf(id).drains, 0);
  EXPECT_TRUE(frames->empty());

  ASSERT_FALSE(Initialize(320, 240).empty());
  encoder.Flush();
  EXPECT_EQ(LogOf(id).drains, 1);
  EXPECT_TRUE(frames->empty());  // the transform holds nothing back
}

struct OutputSampleCase {
  const char* name;
  BOOL providesSamples;
  BOOL statesNoOutputSize;
  DWORD bufferGiven;  // 0: the transform allocates its own
};

class WinVideoEncoderOutputSamples : public WinVideoEncoderTest,
                                     public testing::WithParamInterface<OutputSampleCase> {};

TEST_P(WinVideoEncoderOutputSamples, DeliverOneFramePerInput) {
  const OutputSampleCase& c = GetParam();
  MFSimEncoderTransform transform{};
  transform.providesSamples = c.providesSamples;
  transform.statesNoOutputSize = c.statesNoOutputSize;
  const LONG id = Register(transform);
  ASSERT_FALSE(Initialize(320, 240).empty());
  auto frames = CollectFrames(encoder);
  std::vector<uint8_t> frame = SolidFrame(320, 240, {200, 100, 50});
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(encoder.Encode(frame.data(), 320 * 4, 320, 240, 1000 * i, i == 0));
  ASSERT_EQ(frames->size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ((*frames)[i].timestampUs, 1000 * i);
  EXPECT_EQ(LogOf(id).lastOutputBufferSize, c.bufferGiven);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WinVideoEncoderOutputSamples,
    testing::Values(OutputSampleCase{"StatedSize", FALSE, FALSE, 320 * 240 * 3 / 2 + 4096},
                    OutputSampleCase{"NoStatedSize", FALSE, TRUE, 0x100000},
                    OutputSampleCase{"TransformProvides", TRUE, FALSE, 0}),
    [](const testing::TestParamInfo<OutputSampleCase>& info) { return info.param.name; });

struct FailureCase {
  const char* name;
  HRESULT MFSimEncoderTransform::*result;
  bool encodeResult;
  const char* linePrefix;
};

class WinVideoEncoderFailureLines : public WinVideoEncoderTest,
                                    public testing::WithParamInterface<FailureCase> {};

// Only the first five failures of the process are written; later ones are silent.
TEST_P(WinVideoEncoderFailureLines, StopAfterFive) {
  const FailureCase& c = GetParam();
  MFSimEncoderTransform transform{};
  transform.*c.result = E_FAIL;
  Register(transform);
  ASSERT_FALSE(Initialize(320, 240).empty());
  std::vector<uint8_t> frame = SolidFrame(320, 240, {});

  testing::internal::CaptureStderr();
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(encoder.Encode(frame.data(), 320 * 4, 320, 240, i, false), c.encodeResult);
  const std::string log = testing::internal::GetCapturedStderr();

  std::string expected;
  for (int i = 0; i < 5; ++i)
    expected +=
        std::string(c.linePrefix) + " failed: 0x80004005 (count=" + std::to_string(i) + ")\n";
  EXPECT_EQ(log, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WinVideoEncoderFailureLines,
    testing::Values(FailureCase{"ProcessInput", &MFSimEncoderTransform::processInputResult, false,
                                "[VSL-Encoder] ProcessInput"},
                    FailureCase{"ProcessOutput", &MFSimEncoderTransform::processOutputResult, true,
                                "[VSL-Encoder] ProcessOutput"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST(WinVideoEncoderCallback, EncodesWithoutOneAndDeliversOnceInstalled) {
  int calls = 0;
  WinVideoEncoder::SetEncodedFrameCallback(nullptr, [&](const EncodedFrame&) { ++calls; });
  WinVideoEncoder encoder;
  ASSERT_TRUE(encoder.Initialize(320, 240, 30, 1000));
  std::vector<uint8_t> frame = SolidFrame(320, 240, {});
  EXPECT_TRUE(encoder.Encode(frame.data(), 320 * 4, 320, 240, 0, true));
  EXPECT_EQ(calls, 0);

  SetWinVideoEncoderFrameCallback(&encoder, [&](const EncodedFrame&) { ++calls; });
  EXPECT_TRUE(encoder.Encode(frame.data(), 320 * 4, 320, 240, 1, false));
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace vistrel
