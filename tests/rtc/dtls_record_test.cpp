// DTLS records that a peer's address delivers but that no peer made: too short for the cipher, or
// failing authentication. Each is dropped unseen (RFC 6347 4.1.2.7); the connection carries on.
#include "peer_pair.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/udp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace rtc_test;
using State = rtc::PeerConnection::State;

namespace {

sockaddr_in Parse(const std::string& address) {
  const size_t colon = address.rfind(':');
  sockaddr_in parsed{};
  parsed.sin_family = AF_INET;
  parsed.sin_port = htons(static_cast<uint16_t>(std::stoi(address.substr(colon + 1))));
  EXPECT_EQ(inet_pton(AF_INET, address.substr(0, colon).c_str(), &parsed.sin_addr), 1) << address;
  return parsed;
}

// One UDP datagram with the given source, as a forger on the path would send it.
void SendFrom(const sockaddr_in& from, const sockaddr_in& to, const std::vector<uint8_t>& payload) {
  const int raw = socket(AF_INET, SOCK_RAW, IPPROTO_RAW);
  ASSERT_GE(raw, 0) << "raw sockets need root";
  std::vector<uint8_t> packet(sizeof(iphdr) + sizeof(udphdr) + payload.size());
  auto* ip = reinterpret_cast<iphdr*>(packet.data());
  ip->version = 4;
  ip->ihl = 5;
  ip->ttl = 64;
  ip->protocol = IPPROTO_UDP;
  ip->tot_len = htons(static_cast<uint16_t>(packet.size()));
  ip->saddr = from.sin_addr.s_addr;
  ip->daddr = to.sin_addr.s_addr;
  auto* udp = reinterpret_cast<udphdr*>(packet.data() + sizeof(iphdr));
  udp->source = from.sin_port;
  udp->dest = to.sin_port;
  udp->len = htons(static_cast<uint16_t>(sizeof(udphdr) + payload.size()));
  std::memcpy(packet.data() + sizeof(iphdr) + sizeof(udphdr), payload.data(), payload.size());
  EXPECT_EQ(sendto(raw, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                   sizeof to),
            static_cast<ssize_t>(packet.size()));
  close(raw);
}

// A record of epoch 1, the epoch the handshake's keys protect, with a sequence number far ahead.
std::vector<uint8_t> Record(uint8_t type, uint16_t length, uint16_t sequence) {
  // Type, DTLS 1.2, epoch 1, the sequence number's high 32 bits, then its low 16 and the length.
  std::vector<uint8_t> record = {type, 0xfe, 0xfd, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00};
  for (const uint16_t field : {sequence, length}) {
    record.push_back(uint8_t(field >> 8));
    record.push_back(uint8_t(field));
  }
  record.resize(record.size() + length, 0x00);
  return record;
}

TEST(DtlsRecords, ForgedRecordsFromThePeersAddressAreDroppedAndTheConnectionCarriesOn) {
  std::vector<std::string> received;
  PeerPair pair;
  // The forger writes IPv4 datagrams, so only IPv4 candidates reach the other side: a library may
  // otherwise settle on an IPv6 pair.
  for (const auto& [from, to] :
       {std::pair(pair.offerer, pair.answerer), std::pair(pair.answerer, pair.offerer)}) {
    std::weak_ptr<rtc::PeerConnection> weakTo = to;
    from->onLocalCandidate([weakTo](rtc::Candidate candidate) {
      auto peer = weakTo.lock();
      if (peer && candidate.family() == rtc::Candidate::Family::Ipv4)
        peer->addRemoteCandidate(candidate);
    });
  }
  std::shared_ptr<rtc::DataChannel> remote;
  pair.answerer->onDataChannel([&](std::shared_ptr<rtc::DataChannel> channel) {
    channel->onMessage([&](rtc::message_variant message) {
      pair.signal.update([&] { received.push_back(std::get<std::string>(message)); });
    });
    pair.signal.update([&] { remote = channel; });
  });
  bool open = false;
  auto local = pair.offerer->createDataChannel("chat");
  local->onOpen([&] { pair.signal.update([&] { open = true; }); });
  ASSERT_TRUE(pair.WaitConnected());
  ASSERT_TRUE(pair.signal.waitFor([&] { return remote && open; }));

  const auto offererAddress = pair.offerer->localAddress();
  const auto answererAddress = pair.offerer->remoteAddress();
  ASSERT_TRUE(offererAddress && answererAddress);
  const sockaddr_in offerer = Parse(*offererAddress), answerer = Parse(*answererAddress);

  // Too short for any cipher (1), one byte short of AES-GCM's nonce and tag (23), and long enough
  // but not authentic (24, 100), in every record type that epoch 1 may carry.
  uint16_t sequence = 0x1000;
  for (uint8_t type = 0x14; type <= 0x17; ++type) {
    for (uint16_t length : {1, 23, 24, 100}) {
      SCOPED_TRACE(testing::Message() << "type " << int(type) << ", length " << length);
      SendFrom(offerer, answerer, Record(type, length, sequence++));
      SendFrom(answerer, offerer, Record(type, length, sequence++));
    }
  }

  local->send(std::string("after"));
  ASSERT_TRUE(pair.signal.waitFor([&] { return !received.empty(); }));
  EXPECT_EQ(received, std::vector<std::string>{"after"});
  EXPECT_EQ(pair.offerer->state(), State::Connected);
  EXPECT_EQ(pair.answerer->state(), State::Connected);
}

}  // namespace
