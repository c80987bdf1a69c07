// Two peers in one process, connected through a network namespace of the test's own.
#include "channel_peers.h"
#include "scoped_tmpdir.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <thread>

using namespace rtc_test;
using State = rtc::PeerConnection::State;

namespace {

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
  closing->onStateChange([&](State state) {
    if (state == State::Closed) pair.signal.update([&] { ++closedStates; });
  });

  closing->close();
  closing->close();
  ASSERT_TRUE(pair.signal.waitFor(
      [&] { return closedStates == 1 && opened.local.closed && opened.remote.closed; }));
  EXPECT_EQ(closing->state(), State::Closed);
  EXPECT_EQ(opened.local.closed, 1);
  EXPECT_EQ(opened.remote.closed, 1);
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

TEST(PeerConnection, MalformedRemoteInputThrows) {
  rtc::PeerConnection lonely;
  EXPECT_THROW(
      lonely.addRemoteCandidate(rtc::Candidate("candidate:1 1 UDP 1 10.254.0.1 9 typ host")),
      std::logic_error);

  UnansweredOffer offer;
  rtc::PeerConnection answerer;
  const std::string sdp = *offer.description;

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
  EXPECT_THROW(answerer.setRemoteDescription(rtc::Description(sdp, "answer")), std::logic_error);

  answerer.setRemoteDescription(rtc::Description(sdp, "offer"));
  EXPECT_THROW(answerer.addRemoteCandidate(
                   rtc::Candidate("candidate:1 1 UDP 1 10.254.0.1 typ host", "data")),
               std::invalid_argument);
}

TEST(PeerConnection, CertificateThatDoesNotMatchTheFingerprintFailsTheConnection) {
  PeerPair pair;
  SendOfferWithAnotherFingerprint(pair);
  auto channel = pair.offerer->createDataChannel("x");
  // The answerer refuses the certificate during the handshake.
  ASSERT_TRUE(pair.signal.waitFor([&] { return pair.answererFailed; }));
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

// What callers wait on before unloading the library.
TEST(Cleanup, CompletesOnlyOnceEveryPeerIsGone) {
  std::shared_future<void> cleanup;
  {
    OpenedChannel opened;
    PeerPair pair;
    ASSERT_NO_FATAL_FAILURE(Connect(pair, true, opened));
    cleanup = rtc::Cleanup();
    EXPECT_EQ(cleanup.wait_for(200ms), std::future_status::timeout) << "ready while peers live";
  }
  EXPECT_EQ(cleanup.wait_for(15s), std::future_status::ready);
}

TEST(PeerConnection, SendBufferOfARangeSendsTheBuffersContentsAsOneMessage) {
  OpenedChannel opened;
  PeerPair pair;
  ASSERT_NO_FATAL_FAILURE(Connect(pair, true, opened));
  const std::vector<std::string> parts = {"hello, ", "world"};
  opened.local.channel->sendBuffer(parts.begin(), parts.end());
  ASSERT_TRUE(pair.signal.waitFor([&] { return opened.remote.messages.size() == 1; }));
  const std::string text = "hello, world";
  const rtc::binary expected(reinterpret_cast<const std::byte*>(text.data()),
                             reinterpret_cast<const std::byte*>(text.data()) + text.size());
  std::lock_guard lock(pair.signal.mutex());
  EXPECT_EQ(opened.remote.messages[0], rtc::message_variant(expected));
}

// A self-signed P-256 certificate, valid until 2126, and its key.
constexpr const char* kCertificatePem =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIBfjCCASOgAwIBAgIUIUCUUlmciMPxaHDvoU6bYC7XUUAwCgYIKoZIzj0EAwIw\n"
    "EzERMA8GA1UEAwwIcnRjLXRlc3QwIBcNMjYxMjI3MTczNjEwWhgPMjEyNjEyMDMx\n"
    "NzM2MTBaMBMxETAPBgNVBAMMCHJ0Yy10ZXN0MFkwEwYHKoZIzj0CAQYIKoZIzj0D\n"
    "AQcDQgAEm64JXF2PTQ5mQWB4Ub0LaazTHmCaUjQrSEqHkfH/X/jcate2QvTYzn/n\n"
    "SOH6aqXa4V5MooC/b1z2f814iVpq+KNTMFEwHQYDVR0OBBYEFGtR9n1d8ZpbRwUT\n"
    "oOOsX59JvP/VMB8GA1UdIwQYMBaAFGtR9n1d8ZpbRwUToOOsX59JvP/VMA8GA1Ud\n"
    "EwEB/wQFMAMBAf8wCgYIKoZIzj0EAwIDSQAwRgIhALvaTkBzkBCbiVnMX4AVk7bw\n"
    "+V3BQmkAPuXg5P4V6lrcAiEAr6rF2ft6Gp5OX2WETbt0lm58IrfIa65kYHcrngZ8\n"
    "wFY=\n"
    "-----END CERTIFICATE-----\n";
constexpr const char* kKeyPem =
    "-----BEGIN PRIVATE KEY-----\n"
    "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQg9xxBTZwi4rZbwC/+\n"
    "1FWLgwj/C0Uvq8bW38yYj4Law3ChRANCAASbrglcXY9NDmZBYHhRvQtprNMeYJpS\n"
    "NCtISoeR8f9f+Nxq17ZC9NjOf+dI4fpqpdrhXkyigL9vXPZ/zXiJWmr4\n"
    "-----END PRIVATE KEY-----\n";
constexpr const char* kCertificateFingerprint =
    "A4:7E:28:5A:71:DE:7E:D0:28:5F:F0:0F:35:AA:6C:D6:C9:B2:82:EF:47:96:67:A3:52:A6:96:6F:6A:41:3A:"
    "50";

TEST(PeerConnection, CertificateAndKeyComeFromPemFilesOrPemText) {
  ScopedTmpdir dir;
  const std::string certPath = dir.Path() + "/cert.pem", keyPath = dir.Path() + "/key.pem";
  std::ofstream(certPath) << kCertificatePem;
  std::ofstream(keyPath) << kKeyPem;
  for (const bool text : {false, true}) {
    SCOPED_TRACE(text ? "PEM text" : "PEM files");
    rtc::Configuration config;
    config.certificatePemFile = text ? kCertificatePem : certPath;
    config.keyPemFile = text ? kKeyPem : keyPath;
    UnansweredOffer offer(config);
    EXPECT_NE(std::string(*offer.description)
                  .find(std::string("a=fingerprint:sha-256 ") + kCertificateFingerprint),
              std::string::npos);
  }
}

TEST(PeerConnection, SelectedCandidatePairIsTheOneConnected) {
  rtc::Candidate local, remote;
  EXPECT_FALSE(rtc::PeerConnection().getSelectedCandidatePair(&local, &remote));

  OpenedChannel opened;
  PeerPair pair;
  ASSERT_NO_FATAL_FAILURE(Connect(pair, true, opened));
  ASSERT_TRUE(pair.offerer->getSelectedCandidatePair(&local, &remote));
  ASSERT_TRUE(pair.offerer->localAddress() && pair.offerer->remoteAddress());
  // "IP:PORT" of each end (an IPv6 address may be bracketed) is the address and port of its
  // candidate.
  const auto spaced = [](std::string address) {
    address.replace(address.rfind(':'), 1, " ");
    std::erase_if(address, [](char c) { return c == '[' || c == ']'; });
    return " " + address + " ";
  };
  EXPECT_NE(local.candidate().find(spaced(*pair.offerer->localAddress())), std::string::npos)
      << local.candidate();
  EXPECT_NE(remote.candidate().find(spaced(*pair.offerer->remoteAddress())), std::string::npos)
      << remote.candidate();
  EXPECT_EQ(local.type(), rtc::Candidate::Type::Host);
}
