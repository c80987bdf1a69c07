// The templates of the status, diagnostics and codec replies, and the measured-text contract of the
// status export.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "settings_replies.h"

namespace vistrel {
namespace {

TEST(SettingsReplies, StreamStatus) {
  const struct {
    StreamStatus status;
    const char* json;
  } cases[] = {
      {{false, false, 0, 0, 0, 0, 0},
       R"({"capturing":false,"mode":"os_capture","windowId":0,"fps":0,"width":0,"height":0,"frameCount":0})"},
      {{true, true, 0xFFFFFFFFu, 30, 1280, 720, 42},
       R"({"capturing":true,"mode":"offscreen","windowId":-1,"fps":30,"width":1280,"height":720,"frameCount":42})"},
      {{true, false, 0x10000007u, 60, 1920, 1080, std::numeric_limits<int64_t>::max()},
       R"({"capturing":true,"mode":"os_capture","windowId":268435463,"fps":60,"width":1920,"height":1080,"frameCount":9223372036854775807})"},
  };
  for (const auto& c : cases) EXPECT_EQ(StreamStatusJson(c.status), c.json);
  // The longest reply fits its buffer whole.
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  const std::string longest = StreamStatusJson(
      {false, false, 0x80000000u, kMin, kMin, kMin, std::numeric_limits<int64_t>::min()});
  EXPECT_EQ(longest.size(), 155u);
  EXPECT_EQ(longest.back(), '}');
}

TEST(SettingsReplies, EncoderDiagnostics) {
  EXPECT_EQ(EncoderDiagnosticsJson(
                {true, 1280, 720, 1282, 722, 4000, 5200, 1, 2, 3, 4, 5, 6, 0, true, false}),
            R"({"encoderInitialized":true,"encoderSize":"1280x720","captureSize":"1282x722",)"
            R"("baseBitrateKbps":4000,"actualBitrateKbps":5200,"captureFrames":1,"encodeCalls":2,)"
            R"("encodeFails":3,"nalUnits":4,"encodedBytes":5,"rtpSent":6,"rtpErrors":0,)"
            R"("webrtcActive":true,"capturing":false})");
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();
  const std::string longest =
      EncoderDiagnosticsJson({false, kMin, kMin, kMin, kMin, kMin, kMin, kMin64, kMin64, kMin64,
                              kMin64, kMin64, kMin64, kMin64, false, false});
  EXPECT_EQ(longest.size(), 448u);
  EXPECT_EQ(longest.back(), '}');
}

TEST(SettingsReplies, CodecState) {
  const struct {
    CodecState state;
    const char* json;
  } cases[] = {
      {{"vp8", true, true, true},
       R"({"preferred":"vp8","active":"vp8","h264Available":true,"vp8Available":true})"},
      {{"h264", true, false, true},
       R"({"preferred":"h264","active":"vp8","h264Available":false,"vp8Available":true})"},
      {{"vp8", false, false, false},
       R"({"preferred":"vp8","active":"h264","h264Available":false,"vp8Available":false})"},
  };
  for (const auto& c : cases) EXPECT_EQ(CodecStateJson(c.state), c.json);
}

TEST(SettingsReplies, WholeTextIsCopiedOnlyWhenItFits) {
  const std::string text = "{\"capturing\":false}";
  const auto size = static_cast<int32_t>(text.size());
  const struct {
    bool buffer;
    int32_t capacity;
    bool lengthPointer;
    int32_t result;
  } cases[] = {
      {false, 512, true, 0}, {true, size, true, 1}, {true, size - 1, true, 0},
      {true, 512, false, 1}, {true, -1, true, 0},   {true, 0, false, 0},
  };
  for (const auto& c : cases) {
    char buffer[64];
    std::fill(std::begin(buffer), std::end(buffer), '#');
    int32_t length = -7;
    EXPECT_EQ(CopyWholeText(text, c.buffer ? buffer : nullptr, c.capacity,
                            c.lengthPointer ? &length : nullptr),
              c.result);
    EXPECT_EQ(length, c.lengthPointer ? size : -7);
    if (c.result == 1) {
      EXPECT_EQ(std::string(buffer, text.size()), text);
      EXPECT_EQ(buffer[text.size()], '#');  // no terminator written
    } else {
      EXPECT_EQ(buffer[0], '#');
    }
  }
}

}  // namespace
}  // namespace vistrel
