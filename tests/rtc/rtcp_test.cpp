/*
 * Writes RTCP packets with the Append functions, reads them back with ParseRtcp and compares the
 * fields, so writer and parser are checked against each other. Append calls on one buffer build a
 * compound packet, and the parser sorts its parts into separate lists. The last tests use
 * hand-made bytes to check what is refused and how RTCP is told from RTP.
 */
#include "rtcp.hpp"

#include <gtest/gtest.h>

using namespace rtc;
using namespace rtc::impl;

namespace {

ParsedRtcp Parse(const binary& data) {
  auto parsed = ParseRtcp(data.data(), data.size());
  // A failed parse is recorded here, but the test goes on with an empty result; the size
  // assertions in the callers then stop it before they index into a list.
  EXPECT_TRUE(parsed);
  return parsed.value_or(ParsedRtcp{});
}

TEST(Rtcp, CompoundSenderReportWithCNameRoundTrips) {
  binary packet;
  AppendSenderReport(packet, {0x11223344, 0xE1E2E3E4A1A2A3A4ULL, 90000, 7, 7000});
  AppendSdesCName(packet, 0x11223344, "vsl-video");
  ASSERT_EQ(packet.size() % 4, 0u);
  EXPECT_TRUE(IsRtcp(packet));

  auto parsed = Parse(packet);
  ASSERT_EQ(parsed.senderReports.size(), 1u);
  auto& sr = parsed.senderReports[0];
  EXPECT_EQ(sr.ssrc, 0x11223344u);
  EXPECT_EQ(sr.ntpTimestamp, 0xE1E2E3E4A1A2A3A4ULL);
  EXPECT_EQ(sr.rtpTimestamp, 90000u);
  EXPECT_EQ(sr.packetCount, 7u);
  EXPECT_EQ(sr.octetCount, 7000u);
  ASSERT_EQ(parsed.cnames.size(), 1u);
  EXPECT_EQ(parsed.cnames[0].ssrc, 0x11223344u);
  EXPECT_EQ(parsed.cnames[0].cname, "vsl-video");
}

TEST(Rtcp, CNameOfEveryLengthEndsWithAZeroAndPadding) {
  // 0 to 6 reach every remainder modulo 4, so each amount of padding occurs. 255 is the most that
  // the one-byte length of an SDES item can hold.
  for (size_t length : {0, 1, 2, 3, 4, 5, 6, 255}) {
    binary packet;
    AppendSdesCName(packet, 5, std::string(length, 'x'));
    ASSERT_EQ(packet.size() % 4, 0u) << length;
    auto parsed = Parse(packet);
    ASSERT_EQ(parsed.cnames.size(), 1u) << length;
    EXPECT_EQ(parsed.cnames[0].cname.size(), length);
  }
}

TEST(Rtcp, ReceiverReportBlocksRoundTrip) {
  // In 24 bits -3 is 0xFFFFFD, so the parser has to extend the sign. The block goes in twice:
  // reading back the second checks the step between blocks, and mediaSsrcs must still name the
  // source once.
  RtcpReportBlockInfo block{1, 0xAABBCCDD, 64, -3, 0x0001FFFF, 120, 0x12345678, 6554};
  binary packet;
  AppendReceiverReport(packet, 1, {block, block});
  auto parsed = Parse(packet);
  ASSERT_EQ(parsed.reportBlocks.size(), 2u);
  auto& got = parsed.reportBlocks[1];
  EXPECT_EQ(got.reporter, 1u);
  EXPECT_EQ(got.source, 0xAABBCCDDu);
  EXPECT_EQ(got.fractionLost, 64);
  EXPECT_EQ(got.packetsLost, -3);  // 24-bit signed
  EXPECT_EQ(got.highestSeqNo, 0x0001FFFFu);
  EXPECT_EQ(got.jitter, 120u);
  EXPECT_EQ(got.lastSrTimestamp, 0x12345678u);
  EXPECT_EQ(got.delaySinceLastSr, 6554u);
  EXPECT_EQ(parsed.mediaSsrcs(), std::vector<SSRC>{0xAABBCCDD});
}

TEST(Rtcp, NackPacksLostNumbersIntoPidAndBitmask) {
  // A pair names one number (PID) and, by 16 mask bits, the 16 after it: PID 100 covers 101 to
  // 116. For the wrap case a plain numeric sort would start at 0 and need a second pair for 65534,
  // so the run has to start at 65534.
  struct Case {
    std::vector<uint16_t> lost;
    size_t items;  // PID/BLP pairs on the wire
  } cases[] = {
      {{100}, 1},
      {{100, 101, 116}, 1},       // 116 is the last the bitmask reaches
      {{100, 117}, 2},            // 117 is not
      {{65534, 65535, 0, 1}, 1},  // one run across the wrap
      {{5, 3, 4, 3}, 1},          // any order, duplicates folded
  };
  for (auto& c : cases) {
    binary packet;
    AppendNack(packet, 1, 2, c.lost);
    auto parsed = Parse(packet);
    ASSERT_EQ(parsed.nacks.size(), 1u);
    EXPECT_EQ(parsed.nacks[0].mediaSource, 2u);
    EXPECT_EQ((packet.size() - sizeof(RtcpNack)) / sizeof(RtcpNackPart), c.items);
    // The order of the parsed numbers is left open, so both sides are sorted before they are
    // compared.
    auto expected = c.lost;
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    auto got = parsed.nacks[0].seqNos;
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
  }
}

TEST(Rtcp, KeyframeRequestsAndRemb) {
  binary packet;
  AppendRemb(packet, 9, 2500000, {0xA, 0xB});
  AppendPli(packet, 9, 0xA);
  AppendFir(packet, 9, 0xB, 3);
  auto parsed = Parse(packet);
  ASSERT_EQ(parsed.keyframeRequests.size(), 2u);
  EXPECT_EQ(parsed.keyframeRequests[0].mediaSource, 0xAu);
  EXPECT_FALSE(parsed.keyframeRequests[0].fullIntra);
  EXPECT_EQ(parsed.keyframeRequests[1].mediaSource, 0xBu);
  EXPECT_TRUE(parsed.keyframeRequests[1].fullIntra);
  // 2500000 is 156250 * 16, so its low four bits are already zero and the expected value is
  // 2500000 itself.
  ASSERT_EQ(parsed.rembs.size(), 1u);
  // 2500000 needs 22 bits: the mantissa keeps 18, the rest is rounded down
  EXPECT_EQ(parsed.rembs[0].bitrate, 2500000u & ~uint64_t(0xF));
  EXPECT_EQ(parsed.rembs[0].ssrcs, (std::vector<SSRC>{0xA, 0xB}));
  // Both SSRCs occur twice, in the REMB and in a keyframe request, and are listed once.
  EXPECT_EQ(parsed.mediaSsrcs(), (std::vector<SSRC>{0xA, 0xB}));
}

TEST(Rtcp, MalformedCompoundPacketsAreRefusedWhole) {
  binary valid;
  AppendSenderReport(valid, {1, 2, 3, 4, 5});
  AppendPli(valid, 1, 2);

  // One byte is missing from the PLI at the end; the sender report before it is whole, yet nothing
  // may be returned.
  binary truncated(valid.begin(), valid.end() - 1);
  auto badVersion = valid;
  badVersion[0] = byte(0x40);
  auto lengthPastEnd = valid;
  // A length of 0x7F means 128 words, or 512 bytes.
  lengthPastEnd[3] = byte(0x7F);
  auto shortSr = valid;  // announces one report block it does not hold
  shortSr[0] = byte(0x81);
  // The length of 1 matches the 8 bytes present, but they end after the sender's SSRC and leave no
  // room for the media SSRC.
  binary shortFeedback{byte(0x81), byte(206), byte(0), byte(1), byte(0), byte(0), byte(0), byte(1)};
  binary unterminatedSdes;
  AppendSdesCName(unterminatedSdes, 1, "abc");
  // The text starts at byte 10, after the header, the SSRC and the item's type and length. Its
  // length stays 3, so the bytes from 13 on, once zeros, now read as another item of type and
  // length 'x' (120) that runs past the 16 bytes.
  std::fill(unterminatedSdes.begin() + 10, unterminatedSdes.end(), byte('x'));

  std::pair<const char*, binary> cases[] = {
      {"truncated", truncated},
      {"version 1", badVersion},
      {"length past the end", lengthPastEnd},
      {"short SR", shortSr},
      {"short feedback", shortFeedback},
      {"unterminated SDES", unterminatedSdes},
  };
  for (auto& [name, data] : cases) EXPECT_FALSE(ParseRtcp(data.data(), data.size())) << name;
  EXPECT_TRUE(ParseRtcp(valid.data(), valid.size()));
}

TEST(Rtcp, TellsRtcpFromRtp) {
  // The second byte decides, taken whole: 0xE0 is 224, payload type 96 with the marker bit set,
  // and must not count as an RTCP type.
  struct Case {
    binary data;
    bool rtcp;
  } cases[] = {
      {{byte(0x80), byte(200), byte(0), byte(6)}, true},    // SR
      {{byte(0x81), byte(205), byte(0), byte(3)}, true},    // NACK
      {{byte(0x80), byte(96), byte(0), byte(1)}, false},    // RTP, PT 96
      {{byte(0x80), byte(0xE0), byte(0), byte(1)}, false},  // RTP, PT 96 with marker
      {{byte(0x80), byte(200)}, false},                     // too short
      {{byte(0x40), byte(200), byte(0), byte(6)}, false},   // version 1
  };
  for (auto& c : cases) EXPECT_EQ(IsRtcp(c.data), c.rtcp);
}

}  // namespace
