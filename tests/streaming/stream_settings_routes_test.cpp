// The settings and diagnostics routes against a real HTTP client: codec preference, ICE servers,
// the audio switch, the stream status (and its export) and the encoder diagnostics.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server_routes.h"
#include "Vistrel.h"
#include "winapi/sim/mediafoundation.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

using SettingsRoutes = ServerRoutes;

constexpr const char* kVp8Active =
    R"({"preferred":"vp8","active":"vp8","h264Available":true,"vp8Available":true})";
constexpr const char* kH264Active =
    R"({"preferred":"h264","active":"h264","h264Available":true,"vp8Available":true})";

struct Step {
  const char* body;
  const char* reply;
  const char* lines;  // standard error during the request
};

TEST_F(SettingsRoutes, CodecPreferenceTakesOnlyTheTwoLowerCaseNames) {
  Start();
  EXPECT_EQ(Get("/codec"), kVp8Active);
  const Step steps[] = {
      {R"({"codec":"h264"})", kH264Active,
       "[VSL] Codec selected: H.264 (preference)\n"
       "[VSL] Codec preference set to: h264, using: H264\n"},
      {R"({"codec":"VP8"})", kH264Active, ""},
      {R"({"codec":"H264"})", kH264Active, ""},
      {R"({"codec":"av1"})", kH264Active, ""},
      {R"({"codec":8})", kH264Active, ""},
      {R"({"codec": "vp8"})", kH264Active, ""},
      {"{}", kH264Active, ""},
      {"", kH264Active, ""},
      {R"({"codec":"vp8"})", kVp8Active,
       "[VSL] Codec selected: VP8 (preference)\n"
       "[VSL] Codec preference set to: vp8, using: VP8\n"},
      // The codec in use is chosen again, and a fresh encoder built for it.
      {R"({"codec":"vp8"})", kVp8Active,
       "[VSL] Codec selected: VP8 (preference)\n"
       "[VSL] Codec preference set to: vp8, using: VP8\n"},
  };
  for (const Step& step : steps) {
    CaptureStderr();
    EXPECT_EQ(Post("/codec", step.body), step.reply) << step.body;
    EXPECT_EQ(GetCapturedStderr(), step.lines) << step.body;
    EXPECT_EQ(Get("/codec"), step.reply) << step.body;
  }
}

TEST_F(SettingsRoutes, AnUnavailableCodecIsStoredAllTheSame) {
  MFSim_SetDefaultEncoderRegistered(FALSE);
  Start();
  EXPECT_EQ(Post("/codec", R"({"codec":"h264"})"),
            R"({"preferred":"h264","active":"vp8","h264Available":false,"vp8Available":true})");
}

TEST_F(SettingsRoutes, IceServersAreTheQuotedTextsOfTheArray) {
  Start();
  constexpr const char* kDefault = R"({"iceServers":["stun:stun.cloudflare.com:3478"]})";
  EXPECT_EQ(Get("/ice-servers"), kDefault);
  const struct {
    const char* body;
    const char* reply;
    size_t count;
  } cases[] = {
      {R"({"iceServers":["stun:a.example:3478","turn:u:p@b.example:3478?transport=tcp"]})",
       R"({"iceServers":["stun:a.example:3478","turn:u:p@b.example:3478?transport=tcp"]})", 2},
      {R"({"iceServers" : [ "stun:a.example" ] })", R"({"iceServers":["stun:a.example"]})", 1},
      {R"({"iceServers":[{"urls":"stun:a.example"}]})",
       R"({"iceServers":["urls","stun:a.example"]})", 2},
      {R"({"iceServers":["a\"b"]})", R"({"iceServers":["a\\"]})", 1},
      {R"({"iceServers":[]})", R"({"iceServers":[]})", 0},
      {"{}", R"({"iceServers":[]})", 0},
      {"", R"({"iceServers":[]})", 0},
  };
  for (const auto& c : cases) {
    CaptureStderr();
    EXPECT_EQ(Post("/ice-servers", c.body), c.reply) << c.body;
    EXPECT_EQ(GetCapturedStderr(),
              "[VSL] ICE servers updated: " + std::to_string(c.count) + " server(s)\n");
    EXPECT_EQ(Get("/ice-servers"), c.count == 0 ? kDefault : c.reply) << c.body;
  }

  // A restart drops what was posted.
  Post("/ice-servers", R"({"iceServers":["stun:a.example"]})");
  VSL_StopServer();
  Start();
  EXPECT_EQ(Get("/ice-servers"), kDefault);
}

TEST_F(SettingsRoutes, AudioIsOnWhereverTheBodySaysTrue) {
  Start();
  const Step steps[] = {
      {R"({"enabled":false})", R"({"audio":"muted"})", "[VSL] Audio muted\n"},
      {R"({"enabled":true})", R"({"audio":"enabled"})", "[VSL] Audio enabled\n"},
      {"", R"({"audio":"muted"})", "[VSL] Audio muted\n"},
      {R"({"mute":true})", R"({"audio":"enabled"})", "[VSL] Audio enabled\n"},
      {"TRUE", R"({"audio":"muted"})", "[VSL] Audio muted\n"},
  };
  for (const Step& step : steps) {
    CaptureStderr();
    EXPECT_EQ(Post("/audio", step.body), step.reply) << step.body;
    EXPECT_EQ(GetCapturedStderr(), step.lines) << step.body;
  }
}

TEST_F(SettingsRoutes, StatusAndDiagnosticsWithNothingCaptured) {
  Start();
  const std::string status =
      R"({"capturing":false,"mode":"os_capture","windowId":0,"fps":0,"width":0,"height":0,"frameCount":0})";
  EXPECT_EQ(Get("/stream/status"), status);
  EXPECT_EQ(Get("/debug/encoder"),
            R"({"encoderInitialized":false,"encoderSize":"0x0","captureSize":"0x0",)"
            R"("baseBitrateKbps":4000,"actualBitrateKbps":0,"captureFrames":0,"encodeCalls":0,)"
            R"("encodeFails":0,"nalUnits":0,"encodedBytes":0,"rtpSent":0,"rtpErrors":0,)"
            R"("webrtcActive":false,"capturing":false})");

  // The export gives the same text under its measured-buffer contract.
  const auto size = static_cast<int32_t>(status.size());
  int32_t length = 0;
  EXPECT_EQ(VSL_GetStreamStatusJson(nullptr, 0, &length), 0);
  EXPECT_EQ(length, size);
  std::vector<char> buffer(status.size() + 1, '#');
  EXPECT_EQ(VSL_GetStreamStatusJson(buffer.data(), size - 1, &length), 0);
  EXPECT_EQ(buffer[0], '#');
  EXPECT_EQ(VSL_GetStreamStatusJson(buffer.data(), size, nullptr), 1);
  EXPECT_EQ(std::string(buffer.data(), status.size()), status);
  EXPECT_EQ(buffer.back(), '#');
}

}  // namespace
