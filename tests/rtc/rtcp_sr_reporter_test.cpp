/*
 * Runs payloads through an Opus packetizer chained to a sender report source and checks that a
 * report joins only the pass that follows setNeedsToReport. Packetizer and reporter share one
 * config, which gives the report its SSRC, CNAME and RTP timestamp, while the packet and octet
 * counts add up over earlier passes too.
 */
#include <rtc/rtcpsrreporter.hpp>
#include <rtc/rtppacketizer.hpp>

#include "rtcp.hpp"

#include <gtest/gtest.h>

#include <chrono>

using namespace rtc;

namespace {

uint64_t NtpSeconds(std::chrono::system_clock::time_point t) {
  // NTP counts seconds from 1900 and the system clock from 1970; the constant is the distance
  // between them.
  return uint64_t(std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count()) +
         2208988800ULL;
}

struct SrReporterTest : testing::Test {
  // The orientation extension makes the headers longer than 12 bytes; it is not payload.
  std::shared_ptr<RtpPacketizationConfig> config =
      std::make_shared<RtpPacketizationConfig>(0x5151, "vsl-audio", 111, 48000, 3);
  std::shared_ptr<RtpPacketizer> packetizer = std::make_shared<OpusRtpPacketizer>(config);
  std::shared_ptr<RtcpSrReporter> reporter = std::make_shared<RtcpSrReporter>(config);

  void SetUp() override { packetizer->addToChain(reporter); }

  message_vector Send(std::initializer_list<size_t> payloadSizes) {
    message_vector messages;
    for (size_t size : payloadSizes) messages.push_back(make_message(binary(size, byte(1))));
    // The chain changes the vector in place, so a report shows up in the returned messages.
    packetizer->outgoingChain(messages, [](message_ptr) {});
    return messages;
  }
};

TEST_F(SrReporterTest, ReportsCountsAndTimesOnlyWhenAsked) {
  EXPECT_EQ(reporter->lastReportedTimestamp(), 0u);
  EXPECT_EQ(Send({10, 20, 30}).size(), 3u);

  config->timestamp = 0xABCDEF01;
  reporter->setNeedsToReport();
  auto before = std::chrono::system_clock::now();
  auto messages = Send({5});
  auto after = std::chrono::system_clock::now();

  ASSERT_EQ(messages.size(), 2u);
  EXPECT_FALSE(IsRtcp(*messages[0]));
  ASSERT_TRUE(IsRtcp(*messages[1]));  // behind the pass's packets, which it counts
  auto parsed = impl::ParseRtcp(messages[1]->data(), messages[1]->size());
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->senderReports.size(), 1u);
  auto& sr = parsed->senderReports[0];
  EXPECT_EQ(sr.ssrc, 0x5151u);
  EXPECT_EQ(sr.rtpTimestamp, 0xABCDEF01u);
  // Both passes count: 3 + 1 packets, and 10 + 20 + 30 + 5 = 65 payload bytes without headers.
  EXPECT_EQ(sr.packetCount, 4u);
  EXPECT_EQ(sr.octetCount, 65u);
  // The upper 32 bits are whole seconds. The bounds are inclusive because the whole pass can fall
  // within one second.
  EXPECT_GE(sr.ntpTimestamp >> 32, NtpSeconds(before));
  EXPECT_LE(sr.ntpTimestamp >> 32, NtpSeconds(after));
  ASSERT_EQ(parsed->cnames.size(), 1u);
  EXPECT_EQ(parsed->cnames[0].ssrc, 0x5151u);
  EXPECT_EQ(parsed->cnames[0].cname, "vsl-audio");
  EXPECT_EQ(reporter->lastReportedTimestamp(), 0xABCDEF01u);

  EXPECT_EQ(Send({1}).size(), 1u);  // the request was used up
}

}  // namespace
