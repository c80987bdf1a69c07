/*
 * Protects packets in one SRTP session and opens them in another that holds the same two key sets
 * in swapped order, once for each of two profiles. The round trip must give back the exact bytes,
 * while replayed, altered, foreign and malformed packets must yield nothing. Bad packets show as
 * an empty result, but keys of the wrong size make the constructor throw.
 */
#include "srtp_session.hpp"

#include "rtcp.hpp"

#include <gtest/gtest.h>

using namespace rtc;
using namespace rtc::impl;

namespace {

binary Filled(size_t size, int value) { return binary(size, byte(value)); }

binary RtpPacket(uint16_t seq) {
  // A 12-byte header and 100 bytes of payload. The fill also covers the header, so its fields are
  // all set below; 0x80 is version 2 with no padding, extension or CSRCs.
  binary packet = Filled(12 + 100, 0x55);
  auto& header = *reinterpret_cast<RtpHeader*>(packet.data());
  header._first = 0x80;
  header._payloadType = 96;
  header.setSeqNumber(seq);
  header.setTimestamp(1000);
  header.setSsrc(0xC0FFEE);
  return packet;
}

struct SrtpSessionTest : testing::TestWithParam<SrtpProfile> {
  // Members are initialized in the order they are declared: the salt size has to precede the keys
  // that use it, and the keys the sessions.
  size_t saltSize = GetParam() == SrtpProfile::AeadAes128Gcm ? 12 : 14;
  SrtpKeys clientKeys{Filled(16, 1), Filled(saltSize, 2)};
  SrtpKeys serverKeys{Filled(16, 3), Filled(saltSize, 4)};
  SrtpSession client{GetParam(), clientKeys, serverKeys};
  // The order is the reverse of the client's, so that what one side protects the other can open.
  SrtpSession server{GetParam(), serverKeys, clientKeys};
};

TEST_P(SrtpSessionTest, RtpAndRtcpArriveIntact) {
  binary rtcp;
  AppendPli(rtcp, 1, 0xC0FFEE);
  // RTP and RTCP go through the same two calls, so the session has to tell them apart by their
  // bytes.
  for (const binary& packet : {RtpPacket(7), rtcp}) {
    auto sent = client.protect(packet.data(), packet.size());
    ASSERT_TRUE(sent);
    EXPECT_NE(*sent, packet);
    auto received = server.unprotect(sent->data(), sent->size());
    ASSERT_TRUE(received);
    EXPECT_EQ(*received, packet);
  }
}

TEST_P(SrtpSessionTest, ResendsAreAllowedAndReplaysRefused) {
  auto packet = RtpPacket(9);
  auto first = client.protect(packet.data(), packet.size());
  // Protecting the same packet twice is allowed and gives identical bytes, as a resend needs. The
  // receiver opens the first copy and refuses the second as a replay.
  auto again = client.protect(packet.data(), packet.size());
  ASSERT_TRUE(first && again);
  EXPECT_EQ(*first, *again);
  EXPECT_TRUE(server.unprotect(first->data(), first->size()));
  EXPECT_FALSE(server.unprotect(again->data(), again->size()));
}

TEST_P(SrtpSessionTest, RefusesTamperedForeignAndShortPackets) {
  auto packet = RtpPacket(11);
  auto sent = client.protect(packet.data(), packet.size());
  ASSERT_TRUE(sent);
  auto tampered = *sent;
  // Byte 20 lies in the payload, behind an intact header, so only the authentication can notice
  // the change.
  tampered[20] ^= byte(1);
  EXPECT_FALSE(server.unprotect(tampered.data(), tampered.size()));
  EXPECT_FALSE(client.unprotect(sent->data(), sent->size()));  // its own keys are not the peer's
  // 8 bytes are fewer than a fixed RTP header has.
  EXPECT_FALSE(client.protect(packet.data(), 8));
  auto version1 = packet;
  version1[0] = byte(0x40);
  EXPECT_FALSE(client.protect(version1.data(), version1.size()));
  EXPECT_FALSE(server.unprotect(sent->data(), 4));
}

INSTANTIATE_TEST_SUITE_P(Profiles, SrtpSessionTest,
                         testing::Values(SrtpProfile::AesCm128HmacSha1_80,
                                         SrtpProfile::AeadAes128Gcm),
                         [](const testing::TestParamInfo<SrtpProfile>& info) {
                           return info.param == SrtpProfile::AeadAes128Gcm ? "AesGcm"
                                                                           : "AesCmHmacSha1";
                         });

TEST(SrtpSession, RefusesKeysOfTheWrongSize) {
  // The short key is passed second, so the second key set must be checked too. The good keys fit
  // the first profile only: AES-GCM takes a salt of 12 bytes, not 14.
  SrtpKeys good{Filled(16, 1), Filled(14, 2)}, shortKey{Filled(15, 1), Filled(14, 2)};
  EXPECT_THROW(SrtpSession(SrtpProfile::AesCm128HmacSha1_80, good, shortKey), std::runtime_error);
  EXPECT_THROW(SrtpSession(SrtpProfile::AeadAes128Gcm, good, good), std::runtime_error);
}

}  // namespace
