// Two peers in one process, connected through a network namespace of the test's own.
#include "layer_threads.h"
#include "peer_pair.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <thread>

using namespace rtc_test;
using State = rtc::PeerConnection::State;

namespace {

// What one side of a data channel saw.
struct ChannelLog {
  std::shared_ptr<rtc::DataChannel> channel;
  bool open = false;
  int closed = 0;
  std::vector<rtc::message_variant> messages;
};

void Watch(PeerPair& pair, const std::shared_ptr<rtc::DataChannel>& channel, ChannelLog& log) {
  log.channel = channel;
  channel->onOpen([&] { pair.signal.update([&] { log.open = true; }); });
  channel->onClosed([&] { pair.signal.update([&] { ++log.closed; }); });
  channel->onMessage([&](rtc::message_variant message) {
    pair.signal.update([&] { log.messages.push_back(std::move(message)); });
  });
}

// A channel created on one side, and how both sides saw it.
struct OpenedChannel {
  ChannelLog local, remote;
};

void OpenChannel(PeerPair& pair, bool byOfferer, OpenedChannel& opened,
                 rtc::DataChannelInit init = {}, const std::string& label = "chat") {
  auto& creator = byOfferer ? pair.offerer : pair.answerer;
  auto& other = byOfferer ? pair.answerer : pair.offerer;
  other->onDataChannel(
      [&](std::shared_ptr<rtc::DataChannel> channel) { Watch(pair, channel, opened.remote); });
  Watch(pair, creator->createDataChannel(label, init), opened.local);
}

// The answerer has no local description until the offerer's offer arrives, so a channel it opens
// first needs the connection up: the offerer starts it with a channel of its own.
void Connect(PeerPair& pair, bool byOfferer, OpenedChannel& opened,
             rtc::DataChannelInit init = {}) {
  std::shared_ptr<rtc::DataChannel> starter;
  if (!byOfferer) {
    starter = pair.offerer->createDataChannel("starter");
    ASSERT_TRUE(pair.WaitConnected());
  }
  OpenChannel(pair, byOfferer, opened, init);
  ASSERT_TRUE(pair.WaitConnected());
  ASSERT_TRUE(pair.signal.waitFor([&] { return opened.local.open && opened.remote.open; }));
}

rtc::binary Bytes(size_t size, uint8_t seed) {
  rtc::binary data(size);
  for (size_t i = 0; i < size; ++i) data[i] = std::byte(static_cast<uint8_t>(seed + i * 7));
  return data;
}

const std::vector<rtc::message_variant>& Messages() {
  static const std::vector<rtc::message_variant> messages = {
      std::string("hello"),        Bytes(100, 1),        std::string(),       rtc::binary(),
      std::string(64 * 1024, 'x'), Bytes(200 * 1024, 3), std::string("last"),
  };
  return messages;
}

class ChannelBetweenPeers : public ::testing::TestWithParam<bool> {};

}  // namespace

TEST_P(ChannelBetweenPeers, CarriesTextBinaryEmptyAndLargeMessagesBothWays) {
  OpenedChannel opened;  // outlives the peers, whose closing reports to it
  PeerPair pair;
  ASSERT_NO_FATAL_FAILURE(Connect(pair, GetParam(), opened));
  EXPECT_EQ(opened.remote.channel->label(), "chat");

  for (const auto& message : Messages()) {
    opened.local.channel->send(message);
    opened.remote.channel->send(message);
  }
  const size_t count = Messages().size();
  ASSERT_TRUE(pair.signal.waitFor([&] {
    return opened.local.messages.size() == count && opened.remote.messages.size() == count;
  }));
  // Reliable and ordered: each side gets exactly what was sent, text as text, binary as binary.
  EXPECT_EQ(opened.remote.messages, Messages());
  EXPECT_EQ(opened.local.messages, Messages());
}

TEST_P(ChannelBetweenPeers, ClosesOnBothSidesWhenOneSideClosesIt) {
  OpenedChannel opened;  // outlives the peers, whose closing reports to it
  PeerPair pair;
  ASSERT_NO_FATAL_FAILURE(Connect(pair, true, opened));

  (GetParam() ? opened.local : opened.remote).channel->close();
  ASSERT_TRUE(pair.signal.waitFor([&] { return opened.local.closed && opened.remote.closed; }));
  EXPECT_TRUE(opened.local.channel->isClosed());
  EXPECT_TRUE(opened.remote.channel->isClosed());
  EXPECT_THROW(opened.local.channel->send(std::string("late")), std::runtime_error);
  // The connection itself stays up.
  EXPECT_EQ(pair.offerer->state(), State::Connected);
  EXPECT_EQ(pair.answerer->state(), State::Connected);
}

TEST_P(ChannelBetweenPeers, ClosingOnePeerClosesItOnceAndTheOtherSideSeesItGo) {
  OpenedChannel opened;  // outlives the peers, whose closing reports to it
  PeerPair pair;
  ASSERT_NO_FATAL_FAILURE(Connect(pair, true, opened));
  int closedStates = 0;
  auto& closing = GetParam() ? pair.offerer : pair.answerer;
  auto& remaining = GetParam() ? pair.answerer : pair.offerer;
  closing->onStateChange([&](State state) {
    if (state == State::Closed) pair.signal.update([&] { ++closedStates; });
  });

  closing->close();
  closing->close();
  ASSERT_TRUE(pair.signal.waitFor(
      [&] { return closedStates == 1 && opened.local.closed && opened.remote.closed; }));
  EXPECT_EQ(closing->state(), State::Closed);
  ASSERT_TRUE(pair.signal.waitFor([&] { return remaining->state() == State::Disconnected; }));
  EXPECT_EQ(opened.local.closed, 1);
  EXPECT_EQ(opened.remote.closed, 1);
  EXPECT_THROW(static_cast<void>(closing->createDataChannel("after")), std::logic_error);
}

INSTANTIATE_TEST_SUITE_P(OpenedOrClosedByEitherSide, ChannelBetweenPeers, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Offerer" : "Answerer"; });

TEST(PeerConnection, ChannelPropertiesReachTheRemoteSide) {
  OpenedChannel opened;  // outlives the peers, whose closing reports to it
  PeerPair pair;
  rtc::DataChannelInit init;
  init.reliability.unordered = true;
  init.reliability.maxRetransmits = 0;
  init.protocol = "proto";
  ASSERT_NO_FATAL_FAILURE(Connect(pair, true, opened, init));
  const auto remote = opened.remote.channel;
  EXPECT_EQ(remote->protocol(), "proto");
  EXPECT_TRUE(remote->reliability().unordered);
  EXPECT_EQ(remote->reliability().maxRetransmits, 0u);
  EXPECT_FALSE(remote->reliability().maxPacketLifeTime);
  // DTLS client and server take stream ids of different parity, so both may open at once.
  EXPECT_EQ(opened.local.channel->id(), remote->id());
}

TEST(PeerConnection, MessageAboveTheRemoteLimitIsRefused) {
  rtc::Configuration config;
  config.maxMessageSize = 4096;
  OpenedChannel opened;
  PeerPair pair(config);
  ASSERT_NO_FATAL_FAILURE(Connect(pair, true, opened));
  EXPECT_EQ(opened.local.channel->maxMessageSize(), 4096u);
  EXPECT_THROW(opened.local.channel->send(Bytes(4097, 0)), std::invalid_argument);
  EXPECT_NO_THROW(opened.local.channel->send(Bytes(4096, 0)));
  ASSERT_TRUE(pair.signal.waitFor([&] { return opened.remote.messages.size() == 1; }));
}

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

TEST(PeerConnection, SecondOfferReplacesTheFirstConnection) {
  for (int round = 0; round < 2; ++round) {
    OpenedChannel opened;
    PeerPair pair;
    ASSERT_NO_FATAL_FAILURE(Connect(pair, true, opened));
    opened.local.channel->send(std::string("round ") + std::to_string(round));
    ASSERT_TRUE(pair.signal.waitFor([&] { return opened.remote.messages.size() == 1; }));
    pair.offerer->close();
  }
}

TEST(PeerConnection, MalformedRemoteInputThrowsAndLeavesTheConnectionUsable) {
  Signal signal;
  rtc::PeerConnection lonely;
  EXPECT_THROW(
      lonely.addRemoteCandidate(rtc::Candidate("candidate:1 1 UDP 1 10.254.0.1 9 typ host")),
      std::logic_error);

  std::optional<rtc::Description> offer;
  rtc::PeerConnection answerer;
  rtc::PeerConnection offerer;
  offerer.onLocalDescription([&](rtc::Description d) { signal.update([&] { offer = d; }); });
  auto channel = offerer.createDataChannel("x");
  ASSERT_TRUE(signal.waitFor([&] { return offer.has_value(); }));
  const std::string sdp = *offer;

  const auto without = [&](const std::string& prefix) {
    std::string out;
    size_t start = 0;
    while (start < sdp.size()) {
      const size_t end = sdp.find('\n', start);
      const std::string line = sdp.substr(start, end - start + 1);
      if (line.rfind(prefix, 0) != 0) out += line;
      start = end + 1;
    }
    return out;
  };
  for (const std::string& bad : {without("a=ice-ufrag"), without("a=fingerprint"), without("m=")}) {
    EXPECT_THROW(answerer.setRemoteDescription(rtc::Description(bad, "offer")),
                 std::invalid_argument);
  }
  // An answer before any offer of ours.
  EXPECT_THROW(answerer.setRemoteDescription(rtc::Description(sdp, "answer")),
               std::invalid_argument);

  answerer.setRemoteDescription(rtc::Description(sdp, "offer"));
  EXPECT_THROW(answerer.addRemoteCandidate(
                   rtc::Candidate("candidate:1 1 UDP 1 10.254.0.1 typ host", "data")),
               std::invalid_argument);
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

TEST(PeerConnection, CertificateThatDoesNotMatchTheFingerprintFailsTheConnection) {
  PeerPair pair;
  // The offer reaches the answerer with another fingerprint, well-formed but not the offerer's.
  std::weak_ptr<rtc::PeerConnection> answerer = pair.answerer;
  pair.offerer->onLocalDescription([answerer](rtc::Description description) {
    std::string sdp = description;
    const auto at = sdp.find("a=fingerprint:sha-256 ") + 22;
    sdp.replace(at, 2, sdp.compare(at, 2, "00") == 0 ? "11" : "00");
    if (auto peer = answerer.lock()) peer->setRemoteDescription(rtc::Description(sdp, "offer"));
  });
  auto channel = pair.offerer->createDataChannel("x");
  // The answerer refuses the certificate during the handshake; its alert fails the offerer too.
  ASSERT_TRUE(pair.signal.waitFor(
      [&] { return pair.answererState == State::Failed && pair.offererState == State::Failed; }));
  EXPECT_FALSE(channel->isOpen());
}

namespace {

// A STUN server of the test's own: answers every binding request with a fixed, made-up mapped
// address, so that the reflexive candidate is told apart from the host one.
class StunResponder {
 public:
  StunResponder() {
    mSocket = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, "10.254.0.1", &address.sin_addr);
    bind(mSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t size = sizeof(address);
    getsockname(mSocket, reinterpret_cast<sockaddr*>(&address), &size);
    mPort = ntohs(address.sin_port);
    timeval timeout{0, 100000};
    setsockopt(mSocket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    mThread = std::thread([this] { Serve(); });
  }
  ~StunResponder() {
    mRunning = false;
    mThread.join();
    close(mSocket);
  }
  uint16_t port() const { return mPort; }

  static constexpr const char* kMappedAddress = "198.51.100.7";
  static constexpr uint16_t kMappedPort = 40000;

 private:
  void Serve() {
    uint8_t request[1500];
    while (mRunning) {
      sockaddr_in from{};
      socklen_t size = sizeof(from);
      const ssize_t n =
          recvfrom(mSocket, request, sizeof(request), 0, reinterpret_cast<sockaddr*>(&from), &size);
      if (n < 20 || request[0] != 0x00 || request[1] != 0x01) continue;  // not a binding request
      uint8_t response[32] = {0x01, 0x01, 0x00, 12};
      std::memcpy(response + 4, request + 4, 16);  // magic cookie and transaction id
      // XOR-MAPPED-ADDRESS, IPv4
      response[20] = 0x00, response[21] = 0x20, response[22] = 0x00, response[23] = 8;
      response[24] = 0x00, response[25] = 0x01;
      const uint16_t port = kMappedPort ^ 0x2112;
      response[26] = port >> 8, response[27] = port & 0xFF;
      in_addr mapped{};
      inet_pton(AF_INET, kMappedAddress, &mapped);
      const uint32_t xored = ntohl(mapped.s_addr) ^ 0x2112A442;
      for (int i = 0; i < 4; ++i) response[28 + i] = static_cast<uint8_t>(xored >> (24 - 8 * i));
      sendto(mSocket, response, sizeof(response), 0, reinterpret_cast<sockaddr*>(&from), size);
    }
  }

  int mSocket;
  uint16_t mPort;
  std::atomic<bool> mRunning = true;
  std::thread mThread;
};

}  // namespace

TEST(PeerConnection, StunServerYieldsAServerReflexiveCandidate) {
  StunResponder stun;
  rtc::Configuration config;
  config.iceServers.emplace_back("stun:10.254.0.1:" + std::to_string(stun.port()));
  Signal signal;  // declared before the connection, whose callbacks use it until it closes
  std::vector<rtc::Candidate> candidates;
  bool complete = false;
  rtc::PeerConnection pc(config);
  pc.onLocalCandidate([&](rtc::Candidate c) { signal.update([&] { candidates.push_back(c); }); });
  pc.onGatheringStateChange([&](rtc::PeerConnection::GatheringState s) {
    signal.update([&] { complete = s == rtc::PeerConnection::GatheringState::Complete; });
  });
  auto channel = pc.createDataChannel("x");
  ASSERT_TRUE(signal.waitFor([&] { return complete; }));
  std::lock_guard lock(signal.mutex());
  const auto reflexive = std::find_if(
      candidates.begin(), candidates.end(),
      [](const rtc::Candidate& c) { return c.type() == rtc::Candidate::Type::ServerReflexive; });
  ASSERT_NE(reflexive, candidates.end());
  EXPECT_EQ(reflexive->address(), StunResponder::kMappedAddress);
  EXPECT_EQ(reflexive->port(), StunResponder::kMappedPort);
  // Gathered candidates are also in the local description, for signalling without trickle.
  EXPECT_TRUE(pc.localDescription()->hasCandidate(*reflexive));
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
