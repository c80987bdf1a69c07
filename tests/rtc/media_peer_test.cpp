// Media between two peers in one process: SRTP keyed from DTLS, both tracks bundled on one
// transport, sender reports, NACKs answered, key-frame and bitrate requests.
#include "peer_pair.h"
#include "synthetic_h264.h"
#include "rtcp.hpp"

#include <rtc/rtc.hpp>

#include <set>

using namespace rtc_test;
using rtc::binary;

namespace {

constexpr rtc::SSRC VideoSsrc = 0x1111;
constexpr rtc::SSRC AudioSsrc = 0x2222;

bool IsRtp(const binary& packet) { return packet.size() >= 12 && !rtc::IsRtcp(packet); }
uint16_t SeqOf(const binary& packet) {
  return reinterpret_cast<const rtc::RtpHeader*>(packet.data())->seqNumber();
}

// The tail of the sender's chain: records the RTP that leaves it and the RTCP that reaches it, and
// drops the packets it is told to, once, as a lossy network would.
class Tap : public rtc::MediaHandler {
 public:
  explicit Tap(Signal& signal) : mSignal(signal) {}

  void outgoing(rtc::message_vector& messages, const rtc::message_callback&) override {
    rtc::message_vector kept;
    mSignal.update([&] {
      for (auto& m : messages) {
        if (IsRtp(*m) && dropNext.erase(SeqOf(*m))) {
          dropped.push_back(*m);
          continue;
        }
        if (IsRtp(*m)) sent.push_back(*m);
        kept.push_back(m);
      }
    });
    messages.swap(kept);
  }
  void incoming(rtc::message_vector& messages, const rtc::message_callback&) override {
    mSignal.update([&] {
      for (auto& m : messages)
        if (auto parsed = rtc::impl::ParseRtcp(m->data(), m->size())) feedback.push_back(*parsed);
    });
  }

  std::set<uint16_t> dropNext;
  std::vector<binary> sent, dropped;
  std::vector<rtc::impl::ParsedRtcp> feedback;

 private:
  Signal& mSignal;
};

// The receiver's side of requestKeyframe and requestBitrate: a PLI and a REMB for the sender.
class Requester : public rtc::MediaHandler {
 public:
  bool requestKeyframe(const rtc::message_callback& send) override {
    binary pli;
    rtc::impl::AppendPli(pli, 7, VideoSsrc);
    send(rtc::make_message(std::move(pli)));
    return true;
  }
  bool requestBitrate(unsigned int bitrate, const rtc::message_callback& send) override {
    binary remb;
    rtc::impl::AppendRemb(remb, 7, bitrate, {VideoSsrc});
    send(rtc::make_message(std::move(remb)));
    return true;
  }
};

struct MediaPeers : testing::Test {
  PeerPair pair;
  std::shared_ptr<rtc::RtpPacketizationConfig> videoConfig =
      std::make_shared<rtc::RtpPacketizationConfig>(VideoSsrc, "video-cname", 96, 90000);
  std::shared_ptr<rtc::RtpPacketizationConfig> audioConfig =
      std::make_shared<rtc::RtpPacketizationConfig>(AudioSsrc, "audio-cname", 111, 48000);
  std::shared_ptr<rtc::RtcpSrReporter> reporter =
      std::make_shared<rtc::RtcpSrReporter>(videoConfig);
  std::shared_ptr<Tap> tap = std::make_shared<Tap>(pair.signal);
  std::shared_ptr<rtc::Track> video, audio;
  std::map<std::string, std::shared_ptr<rtc::Track>> remoteTracks;
  std::map<std::string, std::vector<binary>> received;  // by mid, in arrival order
  int opened = 0;

  void SetUp() override {
    pair.answerer->onTrack([this](std::shared_ptr<rtc::Track> track) {
      track->onMessage(
          [this, mid = track->mid()](binary data) {
            pair.signal.update([&] { received[mid].push_back(std::move(data)); });
          },
          nullptr);
      pair.signal.update([&] { remoteTracks[track->mid()] = track; });
    });

    rtc::Description::Video videoSection("video", rtc::Description::Direction::SendOnly);
    videoSection.addH264Codec(96);
    videoSection.addSSRC(VideoSsrc, "video-cname", "stream", "video");
    video = pair.offerer->addTrack(videoSection);
    video->setMediaHandler(std::make_shared<rtc::H264RtpPacketizer>(
        rtc::NalUnit::Separator::LongStartSequence, videoConfig));
    video->chainMediaHandler(reporter);
    video->chainMediaHandler(std::make_shared<rtc::RtcpNackResponder>());
    video->chainMediaHandler(tap);

    rtc::Description::Audio audioSection("audio", rtc::Description::Direction::SendOnly);
    audioSection.addOpusCodec(111);
    audioSection.addSSRC(AudioSsrc, "audio-cname", "stream", "audio");
    audio = pair.offerer->addTrack(audioSection);
    audio->setMediaHandler(std::make_shared<rtc::OpusRtpPacketizer>(audioConfig));

    for (auto* track : {&video, &audio})
      (*track)->onOpen([this] { pair.signal.update([&] { ++opened; }); });
    pair.offerer->setLocalDescription();
    ASSERT_TRUE(pair.WaitConnected());
    ASSERT_TRUE(pair.signal.waitFor([&] { return opened == 2 && remoteTracks.size() == 2; }));
  }

  size_t ReceivedRtp(const std::string& mid) {
    auto& packets = received[mid];
    return size_t(std::count_if(packets.begin(), packets.end(), IsRtp));
  }

  void SendVideo(int frames) {
    SyntheticH264Encoder encoder(320, 240, 30, 500'000);
    for (int i = 0; i < frames; ++i) {
      videoConfig->timestamp =
          videoConfig->startTimestamp + videoConfig->secondsToTimestamp(i / 30.0);
      ASSERT_TRUE(video->send(encoder.Encode(i == 0)));
    }
  }
};

TEST_F(MediaPeers, RtpThroughSrtpArrivesIntactOnItsOwnTrack) {
  reporter->setNeedsToReport();
  SendVideo(10);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(audio->send(binary(100, std::byte(i))));

  ASSERT_TRUE(pair.signal.waitFor([&] {
    return !tap->sent.empty() && ReceivedRtp("video") == tap->sent.size() &&
           ReceivedRtp("audio") == 5;
  }));
  std::lock_guard lock(pair.signal.mutex());
  std::vector<binary> videoRtp;
  for (auto& packet : received["video"])
    if (IsRtp(packet)) videoRtp.push_back(packet);
  EXPECT_EQ(videoRtp, tap->sent);
  for (auto& packet : received["audio"])
    EXPECT_EQ(reinterpret_cast<const rtc::RtpHeader*>(packet.data())->ssrc(), AudioSsrc);

  // The sender report went out behind the first frame's packets and reached the video track.
  auto report = std::find_if(received["video"].begin(), received["video"].end(),
                             [](const binary& p) { return rtc::IsRtcp(p); });
  ASSERT_NE(report, received["video"].end());
  auto parsed = rtc::impl::ParseRtcp(report->data(), report->size());
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->senderReports.size(), 1u);
  EXPECT_EQ(parsed->senderReports[0].ssrc, VideoSsrc);
  ASSERT_EQ(parsed->cnames.size(), 1u);
  EXPECT_EQ(parsed->cnames[0].cname, "video-cname");
}

TEST_F(MediaPeers, NackedPacketsAreSentAgainUnchanged) {
  const uint16_t first = videoConfig->sequenceNumber;
  {
    std::lock_guard lock(pair.signal.mutex());
    tap->dropNext = {uint16_t(first + 2), uint16_t(first + 5)};
  }
  SendVideo(3);
  ASSERT_TRUE(pair.signal.waitFor(
      [&] { return !tap->sent.empty() && ReceivedRtp("video") == tap->sent.size(); }));

  binary nack;
  rtc::impl::AppendNack(nack, 7, VideoSsrc, {uint16_t(first + 2), uint16_t(first + 5)});
  ASSERT_TRUE(remoteTracks["video"]->send(std::move(nack)));
  ASSERT_TRUE(pair.signal.waitFor([&] { return ReceivedRtp("video") == tap->sent.size() + 2; }));

  std::lock_guard lock(pair.signal.mutex());
  ASSERT_EQ(tap->dropped.size(), 2u);
  auto& packets = received["video"];
  for (auto& original : tap->dropped)
    EXPECT_NE(std::find(packets.begin(), packets.end(), original), packets.end())
        << SeqOf(original);
}

TEST_F(MediaPeers, KeyframeAndBitrateRequestsReachTheSender) {
  EXPECT_FALSE(video->requestKeyframe());  // nothing in the sender's chain takes it
  auto remote = remoteTracks["video"];
  EXPECT_FALSE(remote->requestKeyframe());  // no handler at all
  remote->setMediaHandler(std::make_shared<Requester>());
  EXPECT_TRUE(remote->requestKeyframe());
  EXPECT_TRUE(remote->requestBitrate(300000));

  ASSERT_TRUE(pair.signal.waitFor([&] {
    size_t plis = 0, rembs = 0;
    for (auto& f : tap->feedback) {
      plis += f.keyframeRequests.size();
      rembs += f.rembs.size();
    }
    return plis == 1 && rembs == 1;
  }));
  std::lock_guard lock(pair.signal.mutex());
  for (auto& f : tap->feedback) {
    for (auto& request : f.keyframeRequests) EXPECT_EQ(request.mediaSource, VideoSsrc);
    for (auto& remb : f.rembs)
      EXPECT_EQ(remb.bitrate, 300000u & ~uint64_t(1));  // 19 bits: the mantissa drops the lowest
  }
}

// Handlers learn the track's media section when they join the chain and when it changes.
TEST(TrackHandlers, LearnTheMediaWhenTheyJoinAndWhenItChanges) {
  struct MediaLog : rtc::MediaHandler {
    void media(const rtc::Description::Media& desc) override {
      payloadTypes.push_back(desc.payloadTypes());
    }
    std::vector<std::vector<int>> payloadTypes;
  };
  auto pc = std::make_shared<rtc::PeerConnection>();
  rtc::Description::Video section("video", rtc::Description::Direction::SendOnly);
  section.addH264Codec(96);
  auto track = pc->addTrack(section);
  auto head = std::make_shared<MediaLog>(), tail = std::make_shared<MediaLog>();
  track->setMediaHandler(head);
  track->chainMediaHandler(tail);
  section.addVP8Codec(97);
  track->setDescription(section);
  EXPECT_EQ(head->payloadTypes, (std::vector<std::vector<int>>{{96}, {96, 97}}));
  EXPECT_EQ(tail->payloadTypes, (std::vector<std::vector<int>>{{96}, {96, 97}}));
  pc->close();
}

}  // namespace
