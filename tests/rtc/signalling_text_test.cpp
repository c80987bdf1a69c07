// The texts of signalling: ICE server URLs, candidates, SDP.
#include "signalling_cases.h"

#include "rtc/rtc.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

namespace {

using namespace rtc_test;
using Type = rtc::IceServer::Type;
using Relay = rtc::IceServer::RelayType;

// One URL and the fields it must parse into. The relay is compared only for TURN servers; in the
// STUN rows it is a filler.
struct UrlCase {
  std::string url;
  Type type;
  std::string host;
  uint16_t port;
  std::string user, pass;
  Relay relay;
};

// Without a port in the URL the default is 3478, or 5349 once TLS is chosen, be it by the turns
// scheme or by transport=tls. In the last row the split has to come before the decoding: decoded
// first, "us%3Aer" would gain a ':' and the user name would end at "us".
const UrlCase kUrls[] = {
    {"mystunserver.org", Type::Stun, "mystunserver.org", 3478, "", "", Relay::TurnUdp},
    {"stun:stun.l.google.com:19302", Type::Stun, "stun.l.google.com", 19302, "", "",
     Relay::TurnUdp},
    {"stun://10.0.0.1", Type::Stun, "10.0.0.1", 3478, "", "", Relay::TurnUdp},
    {"turn:user:pass@host:3478?transport=tcp", Type::Turn, "host", 3478, "user", "pass",
     Relay::TurnTcp},
    {"turn:host", Type::Turn, "host", 3478, "", "", Relay::TurnUdp},
    {"turns:u:p@host", Type::Turn, "host", 5349, "u", "p", Relay::TurnTls},
    {"turn:u:p@host?transport=tls", Type::Turn, "host", 5349, "u", "p", Relay::TurnTls},
    // The credentials split at the first ':'; escapes are decoded.
    {"turn:us%3Aer:pa:ss%40x@h:1", Type::Turn, "h", 1, "us:er", "pa:ss@x", Relay::TurnUdp},
};

TEST(IceServerUrl, ParsesSchemesCredentialsPortsAndTransports) {
  for (const auto& c : kUrls) {
    SCOPED_TRACE(c.url);
    const rtc::IceServer server(c.url);
    EXPECT_EQ(server.type, c.type);
    EXPECT_EQ(server.hostname, c.host);
    EXPECT_EQ(server.port, c.port);
    EXPECT_EQ(server.username, c.user);
    EXPECT_EQ(server.password, c.pass);
    if (c.type == Type::Turn) {
      EXPECT_EQ(server.relayType, c.relay);
    }
  }
}

TEST(IceServerUrl, RejectsMalformedUrls) {
  for (const std::string& url : kMalformedUrls) {
    // The braces matter: as a statement, rtc::IceServer(url) would declare a new variable called
    // url instead of parsing the text.
    EXPECT_THROW(rtc::IceServer{url}, std::invalid_argument) << url;
  }
}

TEST(Candidate, ReadsBothTextFormsAndRendersThem) {
  const std::string text = "candidate:1 1 UDP 2015363327 10.254.0.1 46331 typ host";
  // The bare line, the line with its "a=" prefix and the line with a trailing CRLF all give the
  // same candidate. candidate() renders it without the prefix, the conversion to a string with it.
  for (const std::string& input : {text, "a=" + text, text + "\r\n"}) {
    const rtc::Candidate candidate(input, "video");
    EXPECT_EQ(candidate.candidate(), text);
    EXPECT_EQ(std::string(candidate), "a=" + text);
    EXPECT_EQ(candidate.mid(), "video");
    EXPECT_EQ(candidate.type(), rtc::Candidate::Type::Host);
    EXPECT_EQ(candidate.transportType(), rtc::Candidate::TransportType::Udp);
    EXPECT_EQ(candidate.priority(), 2015363327u);
  }
  // Here the transport is in lower case, and the related address and the unknown trailing
  // attribute must survive into the rendered text.
  const rtc::Candidate reflexive(
      "candidate:2 1 udp 1686052607 198.51.100.7 40000 typ srflx raddr 10.254.0.1 rport 5000 "
      "generation 0");
  EXPECT_EQ(reflexive.type(), rtc::Candidate::Type::ServerReflexive);
  EXPECT_NE(reflexive.candidate().find("raddr 10.254.0.1 rport 5000 generation 0"),
            std::string::npos);
}

TEST(Candidate, RejectsWhatIsNotACandidate) {
  for (const std::string& bad : kMalformedCandidates) {
    // Braces again, so that this constructs a candidate and does not declare a variable named bad.
    EXPECT_THROW(rtc::Candidate{bad}, std::invalid_argument) << bad;
  }
}

// Compares whole lines, so "a=mid:video" is not found inside a longer line. getline removes the
// '\n' and leaves the '\r', which means a line matches only if it ends in CRLF.
bool HasLine(const std::string& sdp, const std::string& line) {
  std::istringstream in(sdp);
  std::string current;
  while (std::getline(in, current))
    if (current == line + "\r") return true;
  return false;
}

TEST(Description, MediaSectionsCarryCodecsSsrcsAndBundle) {
  // The session starts with nothing but ICE credentials; the sections are added one by one, and
  // their order sets the order of the mids in the BUNDLE group.
  rtc::Description description("v=0\r\na=ice-ufrag:abcd\r\na=ice-pwd:0123456789012345678901\r\n",
                               rtc::Description::Type::Offer);
  rtc::Description::Video video("video", rtc::Description::Direction::SendOnly);
  video.addH264Codec(96);
  video.addSSRC(1234, "cname-v", "stream", "track-v");
  description.addMedia(video);
  rtc::Description::Audio audio("audio");
  audio.addOpusCodec(111);
  description.addMedia(audio);
  description.addApplication("data");
  const std::string sdp = description;

  // Looks for each line anywhere in the text and does not check the order or the section it stands
  // in.
  for (const std::string& line :
       std::vector<std::string>{"a=group:BUNDLE video audio data",
                                "m=video 9 UDP/TLS/RTP/SAVPF 96",
                                "c=IN IP4 0.0.0.0",
                                "a=mid:video",
                                "a=sendonly",
                                "a=rtcp-mux",
                                "a=rtpmap:96 H264/90000",
                                "a=rtcp-fb:96 nack",
                                "a=rtcp-fb:96 nack pli",
                                "a=rtcp-fb:96 goog-remb",
                                "a=fmtp:96 " + rtc::DEFAULT_H264_VIDEO_PROFILE,
                                "a=ssrc:1234 cname:cname-v",
                                "a=ssrc:1234 msid:stream track-v",
                                "a=msid:stream track-v",
                                "m=audio 9 UDP/TLS/RTP/SAVPF 111",
                                "a=rtpmap:111 opus/48000/2",
                                "a=fmtp:111 " + rtc::DEFAULT_OPUS_AUDIO_PROFILE,
                                "m=application 9 UDP/DTLS/SCTP webrtc-datachannel",
                                "a=ice-ufrag:abcd",
                                "a=setup:actpass"}) {
    EXPECT_TRUE(HasLine(sdp, line)) << line << "\n" << sdp;
  }
  // The feedback lines belong to the video codec; Opus must get none.
  EXPECT_EQ(sdp.find("a=rtcp-fb:111"), std::string::npos);
  // The application section counts as well, and the first section's mid stands for the bundle.
  EXPECT_EQ(description.mediaCount(), 3);
  EXPECT_EQ(description.bundleMid(), "video");
}

// 32 hex pairs joined by colons, the length of a SHA-256 digest: 95 characters, with no colon
// before the first pair.
std::string Sha256Fingerprint() {
  std::string fingerprint;
  for (int i = 0; i < 32; ++i) fingerprint += i ? ":AB" : "AB";
  return fingerprint;
}

TEST(Description, ParsesAnAnswerWithCandidatesPerSection) {
  // The ICE credentials, fingerprint and setup role stand only in the video section, yet the
  // checks below read them from the description as a whole.
  const std::string sdp =
      "v=0\r\no=- 1 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\na=group:BUNDLE 0 1\r\n"
      "m=video 9 UDP/TLS/RTP/SAVPF 96\r\nc=IN IP4 0.0.0.0\r\na=mid:0\r\na=recvonly\r\n"
      "a=ice-ufrag:uf\r\na=ice-pwd:pw\r\n"
      "a=fingerprint:sha-256 " +
      Sha256Fingerprint() +
      "\r\n"
      "a=setup:active\r\na=rtpmap:96 H264/90000\r\na=fmtp:96 packetization-mode=1\r\n"
      "a=ssrc:42 cname:x\r\n"
      "a=candidate:1 1 udp 2122260223 10.254.0.1 5000 typ host\r\n"
      "m=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\nc=IN IP4 0.0.0.0\r\na=mid:1\r\n"
      "a=sctp-port:5000\r\na=max-message-size:262144\r\na=end-of-candidates\r\n";
  const rtc::Description description(sdp, "answer");
  EXPECT_EQ(description.type(), rtc::Description::Type::Answer);
  EXPECT_EQ(description.role(), rtc::Description::Role::Active);
  EXPECT_EQ(description.iceUfrag(), "uf");
  EXPECT_EQ(description.icePwd(), "pw");
  ASSERT_TRUE(description.fingerprint());
  EXPECT_TRUE(description.fingerprint()->isValid());
  // The candidate line names no mid; it takes "0" from the section it stands in. The
  // end-of-candidates line in the other section ends the whole description.
  ASSERT_EQ(description.candidates().size(), 1u);
  EXPECT_EQ(description.candidates()[0].mid(), "0");
  EXPECT_TRUE(description.ended());
  ASSERT_EQ(description.mediaCount(), 2);
  // std::get throws if section 0 was not read as media, so a wrong kind of section fails the test
  // here.
  const auto* video = std::get<const rtc::Description::Media*>(description.media(0));
  EXPECT_EQ(video->direction(), rtc::Description::Direction::RecvOnly);
  EXPECT_EQ(video->getSSRCs(), std::vector<uint32_t>{42});
  EXPECT_EQ(video->getCNameForSsrc(42), "x");
  // Has to stop the test on null, because the next two lines dereference the pointer.
  ASSERT_NE(video->rtpMap(96), nullptr);
  EXPECT_EQ(video->rtpMap(96)->format, "H264");
  EXPECT_EQ(video->rtpMap(96)->clockRate, 90000);
  EXPECT_EQ(description.application()->maxMessageSize(), 262144u);
  EXPECT_EQ(description.application()->sctpPort(), 5000);
}

TEST(Description, RejectsMalformedSdp) {
  for (const std::string& bad : kMalformedSdp) {
    EXPECT_THROW(rtc::Description(bad, "offer"), std::invalid_argument) << bad;
  }
}

// RFC 8841 bounds the value by nothing but its digits; browsers announce up to 2^30 - 1 and more.
TEST(Description, ReadsAnyMaxMessageSizeTheSizeTypeHolds) {
  // The values are 0, 2^30 - 1, one that no longer fits in 32 bits, and the largest of the type.
  // Parsing through a narrower integer would fail on the last two. The shift by 40 needs a 64-bit
  // size_t.
  for (const size_t size :
       {size_t(0), size_t(1073741823), size_t(1) << 40, std::numeric_limits<size_t>::max()}) {
    const std::string sdp =
        "v=0\r\nm=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\na=mid:0\r\n"
        "a=max-message-size:" +
        std::to_string(size) + "\r\n";
    EXPECT_EQ(rtc::Description(sdp, "offer").application()->maxMessageSize(), size) << size;
  }
}

// Code written for libdatachannel selects its media and WebSocket parts with these.
TEST(FeatureMacros, MediaOnWebSocketOff) {
#if defined(RTC_ENABLE_MEDIA) && defined(RTC_ENABLE_WEBSOCKET)
  // WebSocket support is announced as defined but 0, so code has to test it with #if; #ifdef would
  // take it as on. If either macro is missing, the #else branch makes this test fail where using
  // the name would not compile.
  EXPECT_EQ(RTC_ENABLE_MEDIA, 1);
  EXPECT_EQ(RTC_ENABLE_WEBSOCKET, 0);
#else
  FAIL() << "RTC_ENABLE_MEDIA or RTC_ENABLE_WEBSOCKET is not defined";
#endif
}

}  // namespace
