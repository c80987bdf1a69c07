// The send functions before a connection is up: which attempts write a skip line, when a key frame
// is asked for, and the RTP clock.
#include <gtest/gtest.h>

#include <rtc/rtc.hpp>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "media_sending.h"
#include "webrtc_session.h"

namespace vistrel {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

enum class Codec { H264, Vp8 };
enum class Track { None, NotOpen };

// One state of the session and what 301 sends in it must produce. Rows with connected false expect
// the inactive line even when a track exists, so the connection is judged before the track.
struct SkipCase {
  Codec codec;
  bool connected;
  Track track;
  const char* line;  // the skip line's text before " (attempt #" or "(attempt #"
  // True when attempts 100, 200 and 300 write a line as well as the first ten; false when nothing
  // follows the tenth.
  bool everyHundredth;
  bool requestsKeyframe;
};

// Returns the attempt numbers in the order they were written and, on the way, checks that each
// line starts with prefix. Text after the last newline is not looked at.
std::vector<int64_t> Attempts(const std::string& lines, const std::string& prefix) {
  std::vector<int64_t> attempts;
  const std::regex pattern(R"(attempt #(\d+))");
  size_t start = 0;
  for (size_t end; (end = lines.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = lines.substr(start, end - start);
    std::smatch match;
    // rfind with position 0 can match only at the start of the line, so this is a starts-with
    // test.
    EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
    if (std::regex_search(line, match, pattern)) attempts.push_back(std::stoll(match[1]));
  }
  return attempts;
}

TEST(MediaSending, SkipLinesAreThinnedAndAClosedTrackAsksForAKeyframe) {
  const SkipCase cases[] = {
      {Codec::H264, false, Track::None, "[VSL-RTP] H264 Skip: not active", true, false},
      {Codec::H264, true, Track::None, "[VSL-RTP] H264 Skip: no video track", false, false},
      {Codec::H264, true, Track::NotOpen, "[VSL-RTP] H264 Skip: track not open", true, true},
      {Codec::H264, false, Track::NotOpen, "[VSL-RTP] H264 Skip: not active", true, false},
      {Codec::Vp8, false, Track::None, "[VSL-RTP] VP8 Skip: active=0 track=", true, false},
      {Codec::Vp8, true, Track::None, "[VSL-RTP] VP8 Skip: active=1 track=", true, false},
      {Codec::Vp8, true, Track::NotOpen, "[VSL-RTP] VP8 Skip: active=1 track=0x", true, true},
      {Codec::Vp8, false, Track::NotOpen, "[VSL-RTP] VP8 Skip: active=0 track=0x", true, false},
  };
  const uint8_t frame[100] = {0, 0, 0, 1, 0x65};
  for (const SkipCase& c : cases) {
    SCOPED_TRACE(c.line);
    // A new session for each row, because the expected numbers start at 1 and the attempt count
    // must not carry over.
    WebRtcSession session;
    auto peer = std::make_shared<rtc::PeerConnection>();
    if (c.track == Track::NotOpen) {
      std::lock_guard lock(session.sessionMutex);
      // No offer or answer is ever exchanged on this peer, so the track exists but stays closed
      // for the whole row.
      session.videoTrack = peer->addTrack(rtc::Description::Video("video"));
      session.videoRtpConfig =
          std::make_shared<rtc::RtpPacketizationConfig>(1, "vsl-video", 96, 90000);
    }
    // Set by hand, with no connection behind it, to get past the first check and reach the one for
    // the track.
    session.connected = c.connected;
    const auto send = [&] {
      if (c.codec == Codec::H264) {
        session.SendH264NalUnit(frame, sizeof frame, 1000, true);
      } else {
        session.SendVp8Frame(frame, sizeof frame, 1000, true);
      }
    };
    CaptureStderr();
    // 300 sends are just enough to pass three hundreds; the 301st, sent below, falls on neither
    // rule and must be silent.
    for (int i = 0; i < 300; ++i) send();
    const std::string lines = GetCapturedStderr();
    std::vector<int64_t> expected{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    if (c.everyHundredth) expected.insert(expected.end(), {100, 200, 300});
    EXPECT_EQ(Attempts(lines, c.line), expected) << lines;

    // Attempt 301 writes nothing, and asks for a key frame all the same.
    session.keyframeRequested = false;
    CaptureStderr();
    send();
    EXPECT_EQ(GetCapturedStderr(), "");
    // The flag was cleared after the first 300 sends, so if it is set here attempt 301 set it: the
    // request is not thinned along with the lines.
    EXPECT_EQ(session.keyframeRequested, c.requestsKeyframe);
    EXPECT_EQ(session.videoPacketsSent, 0);
    EXPECT_EQ(session.videoSendErrors, 0);
  }
  // libdatachannel's threads outlive their connections until it is cleaned up, and must not run
  // into the process's exit.
  rtc::Cleanup().wait();
}

TEST(MediaSending, Vp8RefusesANullOrEmptyFrameAsASkip) {
  WebRtcSession session;
  CaptureStderr();
  // A null pointer with a size, then a valid pointer with size 0. Both are numbered in the same
  // count, and the line shows the size as it was passed; glibc prints a null pointer as (nil).
  session.SendVp8Frame(nullptr, 100, 0, false);
  const uint8_t byte = 0;
  session.SendVp8Frame(&byte, 0, 0, false);
  EXPECT_EQ(GetCapturedStderr(),
            "[VSL-RTP] VP8 Skip: active=0 track=(nil) open=0 size=100 (attempt #1)\n"
            "[VSL-RTP] VP8 Skip: active=0 track=(nil) open=0 size=0 (attempt #2)\n");
}

TEST(MediaSending, AudioWithoutAnOpenTrackIsDroppedSilently) {
  WebRtcSession session;
  const float samples[960 * 2] = {};
  CaptureStderr();
  session.SendAudio(samples, 960, 2, 48000, 1000000);  // not connected
  session.connected = true;
  session.SendAudio(samples, 960, 2, 48000, 1000000);  // no audio track: audio was off
  EXPECT_EQ(GetCapturedStderr(), "");
  EXPECT_EQ(session.audioPacketsSent, 0);
  session.connected = false;
}

TEST(MediaSending, TimeStampsFollowTheRecordsMicroseconds) {
  rtc::RtpPacketizationConfig video(1, "vsl-video", 96, 90000);
  // 1 000 000 microseconds at 90 000 ticks a second are 90 000 ticks. The return value leaves out
  // the random start, while the config's timestamp includes it.
  EXPECT_EQ(StampVideoFrame(video, nullptr, 1000000), 90000u);
  EXPECT_EQ(video.timestamp, video.startTimestamp + 90000u);
  // Past 2^32 ticks the clock wraps: 50 000 s is 4 500 000 000 ticks.
  EXPECT_EQ(StampVideoFrame(video, nullptr, 50000LL * 1000000), 205032704u);
  // 4 500 000 000 - 4 294 967 296 = 205 032 704. Adding the start can wrap once more, so the sum
  // is taken modulo 2^32 too.
  EXPECT_EQ(video.timestamp, uint32_t(video.startTimestamp + 205032704u));

  rtc::RtpPacketizationConfig audio(2, "vsl-audio", 111, 48000);
  EXPECT_EQ(RtpTimestamp(audio, 1000000), 48000u);
  // 20 ms at 48 kHz: 20 000 * 48 000 / 1 000 000 = 960, the length of one Opus frame here.
  EXPECT_EQ(RtpTimestamp(audio, 20000), 960u);
}

}  // namespace
}  // namespace vistrel
