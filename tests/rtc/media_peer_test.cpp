// Media between two peers in one process: SRTP keyed from DTLS, both tracks bundled on one
// transport, sender reports, NACKs answered, key-frame requests.
#include "media_peers.h"

using namespace rtc_test;

namespace {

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
  auto parsed = test_rtcp::ParseRtcp(report->data(), report->size());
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
  test_rtcp::AppendNack(nack, 7, VideoSsrc, {uint16_t(first + 2), uint16_t(first + 5)});
  ASSERT_TRUE(remoteTracks["video"]->send(std::move(nack)));
  ASSERT_TRUE(pair.signal.waitFor([&] { return ReceivedRtp("video") == tap->sent.size() + 2; }));

  std::lock_guard lock(pair.signal.mutex());
  ASSERT_EQ(tap->dropped.size(), 2u);
  auto& packets = received["video"];
  for (auto& original : tap->dropped)
    EXPECT_NE(std::find(packets.begin(), packets.end(), original), packets.end())
        << SeqOf(original);
}

TEST_F(MediaPeers, KeyframeRequestsReachTheSender) {
  EXPECT_FALSE(video->requestKeyframe());  // nothing in the sender's chain takes it
  auto remote = remoteTracks["video"];
  EXPECT_FALSE(remote->requestKeyframe());  // no handler at all
  remote->setMediaHandler(std::make_shared<Requester>());
  EXPECT_TRUE(remote->requestKeyframe());

  ASSERT_TRUE(pair.signal.waitFor([&] {
    size_t plis = 0;
    for (auto& f : tap->feedback) plis += f.keyframeRequests.size();
    return plis == 1;
  }));
  std::lock_guard lock(pair.signal.mutex());
  for (auto& f : tap->feedback)
    for (auto& request : f.keyframeRequests) EXPECT_EQ(request.mediaSource, VideoSsrc);
}

}  // namespace
