// Media between two peers, as our layer routes it: a REMB, whose media source is zero, reaches the
// tracks it lists; handlers learn the media section when they join the chain and when it changes.
#include "media_peers.h"

using namespace rtc_test;

namespace {

TEST_F(MediaPeers, BitrateRequestsReachTheTracksTheyList) {
  auto remote = remoteTracks["video"];
  remote->setMediaHandler(std::make_shared<Requester>());
  EXPECT_TRUE(remote->requestBitrate(300000));

  ASSERT_TRUE(pair.signal.waitFor([&] {
    size_t rembs = 0;
    for (auto& f : tap->feedback) rembs += f.rembs.size();
    return rembs == 1;
  }));
  std::lock_guard lock(pair.signal.mutex());
  for (auto& f : tap->feedback)
    for (auto& remb : f.rembs)
      EXPECT_EQ(remb.bitrate, 300000u & ~uint64_t(1));  // 19 bits: the mantissa drops the lowest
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
