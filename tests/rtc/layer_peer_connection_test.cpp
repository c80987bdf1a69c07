// Our layer's own choices between two peers: what the receiver does with messages above its limit,
// how remote candidates are checked and bounded, what a closed peer refuses, how a failed handshake
// ends, and that its threads end with the last peer.
#include "channel_peers.h"
#include "layer_threads.h"

#include <thread>

using namespace rtc_test;
using State = rtc::PeerConnection::State;

// The receiver takes messages up to the size it announced and drops larger ones whole; the sender
// refuses at once what its send buffer can never hold.
TEST(PeerConnection, LargeMessagesArriveWholeOrNotAtAll) {
  struct Case {
    const char* name;
    size_t receiverLimit;  // what the receiver announces; the sender is told 4 MiB regardless
    size_t size;
    enum { Arrives, Dropped, Refused } outcome;
  };
  for (const Case& c : {Case{"within the receiver's limit", 4 << 20, 300 << 10, Case::Arrives},
                        Case{"above the receiver's limit", 64 << 10, 300 << 10, Case::Dropped},
                        Case{"above the send buffer", 4 << 20, 1536 << 10, Case::Refused}}) {
    SCOPED_TRACE(c.name);
    rtc::Configuration config;
    config.maxMessageSize = c.receiverLimit;
    OpenedChannel opened;
    PeerPair pair(config);
    std::weak_ptr<rtc::PeerConnection> offerer = pair.offerer;
    pair.answerer->onLocalDescription([offerer](rtc::Description description) {
      description.application()->setMaxMessageSize(4 << 20);
      if (auto peer = offerer.lock()) peer->setRemoteDescription(description);
    });
    ASSERT_NO_FATAL_FAILURE(Connect(pair, true, opened));
    const rtc::message_variant large = Bytes(c.size, 5), after = std::string("after");
    if (c.outcome == Case::Refused) {
      EXPECT_THROW(opened.local.channel->send(large), std::invalid_argument);
    } else {
      opened.local.channel->send(large);
    }
    opened.local.channel->send(after);
    ASSERT_TRUE(pair.signal.waitFor(
        [&] { return !opened.remote.messages.empty() && opened.remote.messages.back() == after; }));
    std::lock_guard lock(pair.signal.mutex());
    std::vector<rtc::message_variant> expected;
    if (c.outcome == Case::Arrives) expected.push_back(large);
    expected.push_back(after);
    EXPECT_EQ(opened.remote.messages.size(), expected.size());
    EXPECT_TRUE(opened.remote.messages == expected);
  }
}

TEST(PeerConnection, RemoteCandidatesAreCheckedAndBounded) {
  UnansweredOffer offer;
  rtc::PeerConnection answerer;
  // An answer before any offer of ours.
  EXPECT_THROW(answerer.setRemoteDescription(rtc::Description(*offer.description, "answer")),
               std::invalid_argument);

  answerer.setRemoteDescription(*offer.description);
  // A name instead of an address (a browser's mDNS name) is no error, only nothing to reach.
  EXPECT_NO_THROW(answerer.addRemoteCandidate(
      rtc::Candidate("candidate:1 1 UDP 1 abc.local 9 typ host", "data")));
  EXPECT_THROW(answerer.addRemoteCandidate(
                   rtc::Candidate("candidate:1 1 UDP 1 10.254.0.1 9 typ host", "nomid")),
               std::invalid_argument);
  EXPECT_NO_THROW(answerer.addRemoteCandidate(
      rtc::Candidate("candidate:1 1 UDP 1 10.254.0.9 9 typ host", "data")));
  // A flood of candidates, far more than ICE can use, is refused rather than kept.
  bool refused = false;
  for (int port = 1000; port < 2000 && !refused; ++port) {
    try {
      answerer.addRemoteCandidate(rtc::Candidate(
          "candidate:2 1 UDP 1 10.254.0.9 " + std::to_string(port) + " typ host", "data"));
    } catch (const std::invalid_argument&) {
      refused = true;
    }
  }
  EXPECT_TRUE(refused);
  EXPECT_EQ(answerer.remoteDescription()->candidates().size(), 100u);
}

TEST(PeerConnection, ClosedPeerRefusesChannelsAndTheOtherSideSeesItGo) {
  for (bool offererCloses : {true, false}) {
    SCOPED_TRACE(offererCloses ? "offerer closes" : "answerer closes");
    OpenedChannel opened;  // outlives the peers, whose closing reports to it
    PeerPair pair;
    ASSERT_NO_FATAL_FAILURE(Connect(pair, true, opened));
    auto& closing = offererCloses ? pair.offerer : pair.answerer;
    auto& remaining = offererCloses ? pair.answerer : pair.offerer;
    closing->close();
    EXPECT_THROW(static_cast<void>(closing->createDataChannel("after")), std::logic_error);
    ASSERT_TRUE(pair.signal.waitFor([&] { return remaining->state() == State::Disconnected; }));
  }
}

TEST(PeerConnection, CertificateThatDoesNotMatchTheFingerprintFailsBothSides) {
  PeerPair pair;
  SendOfferWithAnotherFingerprint(pair);
  auto channel = pair.offerer->createDataChannel("x");
  // The answerer's alert fails the offerer too, at once.
  ASSERT_TRUE(pair.signal.waitFor(
      [&] { return pair.answererState == State::Failed && pair.offererState == State::Failed; }));
}

// Renegotiation is not offered: asking for it fails at once and clearly, and the connection goes on.
TEST(PeerConnection, RenegotiationIsRefusedAndTheConnectionGoesOn) {
  OpenedChannel opened;
  PeerPair pair;
  ASSERT_NO_FATAL_FAILURE(Connect(pair, true, opened));
  auto track = pair.offerer->addTrack(rtc::Description::Video("video"));
  try {
    pair.offerer->setLocalDescription();
    ADD_FAILURE() << "renegotiated";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "Renegotiation is not supported");
  }
  opened.local.channel->send(std::string("still up"));
  ASSERT_TRUE(pair.signal.waitFor([&] { return opened.remote.messages.size() == 1; }));
  EXPECT_EQ(pair.offerer->state(), State::Connected);
}

TEST(PeerConnection, NoThreadOfTheLayerRemainsWhenEveryPeerIsGone) {
  // The thread sanitizer's runtime starts a helper thread with the process's first new thread;
  // let it exist before counting.
  std::thread([] {}).join();
  const auto baseline = ThreadNames();
  {
    OpenedChannel opened;
    PeerPair pair;
    ASSERT_NO_FATAL_FAILURE(Connect(pair, true, opened));
    // A callback holding its own channel is the usual cycle; closing must break it.
    opened.remote.channel->onMessage([channel = opened.remote.channel](rtc::message_variant) {});
    ASSERT_GT(ThreadNames().size(), baseline.size());
  }
  // The callback threads end on their own after the last event; nothing signals their end, so
  // poll for it, bounded.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  bool gone = false;
  while (!(gone = ThreadNames() == baseline) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(gone) << "threads left: " << ThreadNames().size() - baseline.size();
}
