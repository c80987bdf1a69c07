#include "media_router.hpp"

#include "rtcp.hpp"

#include <gtest/gtest.h>

using namespace rtc;
using namespace rtc::impl;

namespace {

binary Rtp(SSRC ssrc, uint8_t payloadType) {
  binary packet(20, byte(0));
  auto& header = *reinterpret_cast<RtpHeader*>(packet.data());
  header._first = 0x80;
  header.setPayloadType(payloadType);
  header.setSsrc(ssrc);
  return packet;
}

TEST(MediaRouter, SendsEachPacketToTheTracksItConcerns) {
  // Video sends 0xB1 and receives 0xA1; audio sends 0xB2. Payload 111 is audio's alone, 96 both's.
  std::vector<MediaRoute> routes{{{0xB1}, {0xA1}, {96, 97}}, {{0xB2}, {}, {96, 111}}};
  binary nackForAudio, rrForBoth, srFromVideoPeer, unrelated,
      malformed{byte(0x80), byte(201), byte(0), byte(9)};
  AppendNack(nackForAudio, 7, 0xB2, {1});
  AppendReceiverReport(rrForBoth, 7, {{7, 0xB1, 0, 0, 0, 0, 0, 0}, {7, 0xB2, 0, 0, 0, 0, 0, 0}});
  AppendSenderReport(srFromVideoPeer, {0xA1, 0, 0, 0, 0});
  AppendPli(unrelated, 7, 0xCC);

  struct Case {
    const char* name;
    binary packet;
    std::vector<size_t> tracks;
  } cases[] = {
      {"RTP by SSRC", Rtp(0xA1, 96), {0}},
      {"RTP by a payload type only one track has", Rtp(0xEE, 111), {1}},
      {"RTP with a payload type two tracks have", Rtp(0xEE, 96), {}},
      {"RTP too short", binary(8, byte(0x80)), {}},
      {"NACK for one stream", nackForAudio, {1}},
      {"report blocks on both", rrForBoth, {0, 1}},
      {"sender report of a remote stream", srFromVideoPeer, {0}},
      {"naming no known stream", unrelated, {0, 1}},
      {"malformed RTCP", malformed, {}},
  };
  for (auto& c : cases) EXPECT_EQ(RouteIncoming(c.packet, routes), c.tracks) << c.name;
}

}  // namespace
