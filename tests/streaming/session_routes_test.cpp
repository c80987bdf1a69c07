// The signalling routes against a real HTTP client, the session's offers as the library writes
// them, and the refusals before and between offers. Runs in a network namespace of its own.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "controller_access.h"
#include "server_routes.h"
#include "wait_until.h"
#include "Vistrel.h"

namespace vistrel {
namespace {

using nlohmann::json;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

class SessionRoutes : public ServerRoutes {
 protected:
  // Runs before each test, and the inherited TearDown stops the server after it, so no test
  // depends on a server another one started. If the start fails, the ASSERT inside Start makes
  // gtest skip the test body.
  void SetUp() override { Start(); }
};

TEST_F(SessionRoutes, BeforeAnyOfferAnswersAndCandidatesAreRefused) {
  // The bodies run from empty to well formed and must all get the same reply, so the missing
  // connection is reported ahead of anything wrong with the body.
  for (const char* body : {"", "{}", R"({"sdp":"v=0"})",
                           R"({"candidate":"candidate:1 1 udp 1 10.0.0.1 9 typ host"})"}) {
    EXPECT_EQ(Post("/signaling/answer", body), R"({"error":"no active peer connection"})") << body;
    EXPECT_EQ(Post("/signaling/ice", body), R"({"error":"no active peer connection"})") << body;
  }
  // Fetching candidates without a connection is not an error: the list is merely empty.
  EXPECT_EQ(Get("/signaling/ice"), "[]");

  CaptureStderr();
  // A null pointer or a length below 1 is refused without a word. Only the well-formed message
  // further down is logged, once by the session and once by the core.
  EXPECT_FALSE(VSL_SendDataChannelMessage(nullptr, 3));
  EXPECT_FALSE(VSL_SendDataChannelMessage("abc", 0));
  EXPECT_FALSE(VSL_SendDataChannelMessage("abc", -1));
  EXPECT_EQ(GetCapturedStderr(), "");
  CaptureStderr();
  EXPECT_FALSE(VSL_SendDataChannelMessage("abc", 3));
  EXPECT_EQ(GetCapturedStderr(),
            "[VSL-WebRTC] SendDataChannelMessage rejected: dataChannel=null len=3\n"
            "[VSL-Core] SendDataChannelMessage REJECTED (len=3)\n");
}

struct OfferCase {
  // 1 selects VP8. Any other value in the table, the unlisted 7 included, must give H.264.
  int32_t videoCodec;
  bool audio;
};

TEST_F(SessionRoutes, OffersCarryTheCodecTheAudioSectionAndTheSameSsrcs) {
  WebRtcSession& session = StreamControllerTestAccess::Session();
  // Read once, before the first offer, and compared with all four: a new offer must keep the SSRCs
  // even when the codec or audio changes.
  const std::string videoSsrc = std::to_string(session.videoSsrc);
  const std::string audioSsrc = std::to_string(session.audioSsrc);
  for (const OfferCase c :
       {OfferCase{0, true}, OfferCase{1, true}, OfferCase{1, false}, OfferCase{7, false}}) {
    SCOPED_TRACE(testing::Message() << "codec " << c.videoCodec << " audio " << c.audio);
    session.videoCodec = c.videoCodec;
    // Audio is switched before the offer is requested, since the offer is where the audio section
    // appears or is left out.
    Post("/audio", c.audio ? R"({"enabled":true})" : R"({"enabled":false})");
    CaptureStderr();
    const std::string reply = Post("/signaling/offer", "ignored");
    const std::string lines = GetCapturedStderr();
    const json offer = json::parse(reply);
    ASSERT_EQ(offer.at("type"), "offer");
    const std::string sdp = offer.at("sdp");

    const bool vp8 = c.videoCodec == 1;
    EXPECT_NE(sdp.find(vp8 ? "a=rtpmap:96 VP8/90000" : "a=rtpmap:96 H264/90000"),
              std::string::npos);
    // Comparing two booleans checks both directions at once: the H.264 format line must be there
    // for H.264 and must be absent for VP8. The audio checks below work the same way.
    EXPECT_EQ(sdp.find("a=fmtp:96 profile-level-id=42e01f;packetization-mode=1;"
                       "level-asymmetry-allowed=1") != std::string::npos,
              !vp8);
    EXPECT_NE(sdp.find("a=ssrc:" + videoSsrc + " cname:vsl-video"), std::string::npos);
    EXPECT_NE(sdp.find("a=msid:vsl-stream vsl-video"), std::string::npos);
    EXPECT_NE(sdp.find("m=application"), std::string::npos);
    EXPECT_EQ(sdp.find("a=rtpmap:111 opus/48000/2") != std::string::npos, c.audio);
    EXPECT_EQ(sdp.find("a=ssrc:" + audioSsrc + " cname:vsl-audio") != std::string::npos, c.audio);

    EXPECT_NE(lines.find("[VSL-WebRTC] No ICE servers configured (local-only mode)\n"),
              std::string::npos);
    EXPECT_NE(lines.find(vp8 ? "[VSL-WebRTC] Using VP8 codec with custom packetizer\n"
                             : "[VSL-WebRTC] Using H.264 codec for video track\n"),
              std::string::npos);
    EXPECT_EQ(lines.find("[VSL-WebRTC] Opus audio track added (SSRC=" + audioSsrc + ")\n") !=
                  std::string::npos,
              c.audio);
    // sdp is the text after JSON unescaping, so the logged size counts the SDP's own bytes and not
    // those of the reply.
    EXPECT_NE(lines.find("[VSL-WebRTC] Server offer generated (" + std::to_string(sdp.size()) +
                         " bytes)\n"),
              std::string::npos)
        << lines;

    // The server works on threads of its own, so the test reads the session's members under their
    // mutex. It is taken after the row's last request and released at the end of the row, before
    // the next one posts.
    std::lock_guard lock(session.sessionMutex);
    EXPECT_TRUE(session.videoTrack && session.videoRtpConfig && session.videoSrReporter);
    // The row without audio follows rows with it, so this also proves that a new offer drops the
    // audio objects of the one before.
    EXPECT_EQ(session.audioTrack != nullptr, c.audio);
    EXPECT_EQ(session.audioRtpConfig != nullptr, c.audio);
    EXPECT_EQ(session.audioSrReporter != nullptr, c.audio);
  }
}

TEST_F(SessionRoutes, BetweenOfferAndConnectionTheRefusalsLeaveTheConnection) {
  // This offer creates the connection that the rest of the test tries to upset; no valid answer
  // ever follows, so it stays unconnected.
  ASSERT_NE(json::parse(Post("/signaling/offer", "")).at("sdp"), "");
  EXPECT_EQ(Post("/signaling/answer", "{}"), R"({"error":"missing sdp in answer"})");
  EXPECT_EQ(Post("/signaling/answer", R"({"sdp":""})"), R"({"error":"missing sdp in answer"})");
  EXPECT_EQ(Post("/signaling/ice", R"({"candidate":"","sdpMid":"video"})"),
            R"x({"status":"ok","note":"empty candidate (end-of-candidates)"})x");
  // A missing candidate counts the same as an empty one: both mark the end of the candidates and
  // are answered with ok.
  EXPECT_EQ(Post("/signaling/ice", "{}"),
            R"x({"status":"ok","note":"empty candidate (end-of-candidates)"})x");

  // What the library refuses comes back as the error object, valid JSON whatever its text holds.
  for (const char* body :
       {R"({"sdp":"not an sdp\u0001\"\\"})", R"({"type":"answer","sdp":"v=0\r\n"})"}) {
    // parse throws on malformed JSON and so fails the test. The first body carries a control
    // character, a quote and a backslash, which would break the reply if the error text were
    // copied into it unescaped.
    const json reply = json::parse(Post("/signaling/answer", body));
    EXPECT_TRUE(reply.contains("error")) << body;
  }
  CaptureStderr();
  // After an offer the data channel exists but is not open, so the line differs from the
  // dataChannel=null one seen before any offer.
  EXPECT_FALSE(VSL_SendDataChannelMessage("hi", 2));
  EXPECT_EQ(GetCapturedStderr(),
            "[VSL-WebRTC] SendDataChannelMessage: DataChannel exists but NOT open (active=false "
            "len=2)\n[VSL-Core] SendDataChannelMessage REJECTED (len=2)\n");

  // The connection is still there: a candidate reaches it (and the library's verdict comes back).
  const std::string reply = Post("/signaling/ice", R"({"candidate":"garbage","sdpMid":"video"})");
  // Either verdict of the library is accepted; only the reply that would mean the connection is
  // gone is ruled out.
  EXPECT_NE(reply, R"({"error":"no active peer connection"})");
  EXPECT_TRUE(json::accept(reply)) << reply;
}

TEST_F(SessionRoutes, LocalCandidatesAreHandedOutOnceAsEntries) {
  ASSERT_TRUE(json::parse(Post("/signaling/offer", "")).contains("sdp"));
  json entries;
  // Candidates are gathered in the background after the offer has been answered, so the route is
  // polled. Each fetch empties the list, and entries keeps the first batch that holds anything.
  ASSERT_TRUE(test_support::WaitUntil([&] {
    entries = json::parse(Get("/signaling/ice"));
    return !entries.empty();
  }));
  for (const json& entry : entries) {
    EXPECT_EQ(entry.size(), 2u);
    EXPECT_EQ(entry.at("candidate").get<std::string>().rfind("a=candidate:", 0), 0u) << entry;
    EXPECT_EQ(entry.at("sdpMid"), "video") << entry;
  }
  // A new offer discards what the old connection gathered and was not fetched.
  ASSERT_TRUE(json::parse(Post("/signaling/offer", "")).contains("sdp"));
  // An empty list passes as well, since the new connection may not have gathered anything yet.
  const json fresh = json::parse(Get("/signaling/ice"));
  for (const json& entry : fresh) EXPECT_NE(entries.front(), entry);
}

TEST_F(SessionRoutes, AnIceEntryTheLibraryRejectsFailsTheOfferAndLeavesNoConnection) {
  // The list is only stored here; the failure shows when the next offer builds a connection from
  // it.
  Post("/ice-servers", R"({"iceServers":["","http://stun.invalid"]})");
  CaptureStderr();
  const json reply = json::parse(Post("/signaling/offer", ""));
  const std::string lines = GetCapturedStderr();
  ASSERT_TRUE(reply.contains("error")) << reply;
  EXPECT_EQ(reply.size(), 1u);
  // The reply and the log must carry the same error text, so a failure seen by the client can be
  // found in the log.
  EXPECT_NE(lines.find("[VSL-WebRTC] HandleOffer error: " + reply.at("error").get<std::string>()),
            std::string::npos)
      << lines;
  // After the failed offer the routes answer as they did before any offer, instead of working on a
  // half-built connection.
  EXPECT_EQ(Post("/signaling/answer", R"({"sdp":"v=0"})"),
            R"({"error":"no active peer connection"})");
  std::lock_guard lock(StreamControllerTestAccess::Session().sessionMutex);
  EXPECT_EQ(StreamControllerTestAccess::Session().peerConnection, nullptr);
}

TEST_F(SessionRoutes, IceServersAreWrittenWithoutCredentials) {
  Post(
      "/ice-servers",
      R"({"iceServers":["stun:10.254.0.1:3478","turn:alice:secret@10.254.0.1:3478?transport=tcp"]})");
  CaptureStderr();
  const json reply = json::parse(Post("/signaling/offer", ""));
  const std::string lines = GetCapturedStderr();
  EXPECT_TRUE(reply.contains("sdp")) << reply;
  // The two lines must follow each other in the order the servers were posted. The second keeps
  // host, port and transport but loses the user name and password.
  EXPECT_NE(lines.find("[VSL-WebRTC] ICE server: stun:10.254.0.1:3478\n"
                       "[VSL-WebRTC] ICE server: turn:10.254.0.1:3478?transport=tcp\n"),
            std::string::npos)
      << lines;
  EXPECT_EQ(lines.find("No ICE servers configured"), std::string::npos);
  // Searches everything logged while the offer was made, not just the server lines, so the
  // password may not turn up in another message either.
  EXPECT_EQ(lines.find("secret"), std::string::npos);
}

}  // namespace
}  // namespace vistrel
