/*
 * Pushes six Opus packets through a packetizer chained to a NACK responder that stores four, then
 * feeds RTCP back through the same chain and compares what reaches the send callback with what
 * went out. SetUp fills the store before a test body runs, so resent holds nothing but answers to
 * the RTCP that the test feeds.
 */
#include <rtc/rtcpnackresponder.hpp>
#include <rtc/rtppacketizer.hpp>

#include "rtcp.hpp"

#include <gtest/gtest.h>

using namespace rtc;

namespace {

constexpr SSRC Media = 0x1234;

struct NackResponderTest : testing::Test {
  std::shared_ptr<RtpPacketizationConfig> config =
      std::make_shared<RtpPacketizationConfig>(Media, "c", 96, 90000);
  std::shared_ptr<RtpPacketizer> packetizer = std::make_shared<OpusRtpPacketizer>(config);
  std::shared_ptr<RtcpNackResponder> responder = std::make_shared<RtcpNackResponder>(4);
  std::map<uint16_t, binary> sentBySeq;
  message_vector resent;
  message_callback send = [this](message_ptr m) { resent.push_back(m); };

  void SetUp() override {
    packetizer->addToChain(responder);
    config->sequenceNumber = 65533;  // the store must work across the wrap
    // The packets get 65533, 65534, 65535, 0, 1 and 2. Their payloads differ in length and
    // content, so a mix-up shows.
    for (int i = 0; i < 6; ++i) {
      message_vector messages{make_message(binary(10 + i, byte(i)))};
      packetizer->outgoingChain(messages, send);
      ASSERT_EQ(messages.size(), 1u);  // passes through
      auto seq = reinterpret_cast<const RtpHeader*>(messages[0]->data())->seqNumber();
      sentBySeq[seq] = *messages[0];
      // Must come after the copy above. A responder that kept only a reference to the message
      // would now resend 0xFF bytes.
      messages[0]->assign(messages[0]->size(), byte(0xFF));  // the sender reusing its buffer
    }
  }

  void Feed(binary rtcp) {
    message_vector messages{make_message(std::move(rtcp))};
    packetizer->incomingChain(messages, send);
    EXPECT_EQ(messages.size(), 1u);  // the NACK itself passes on
  }
};

TEST_F(NackResponderTest, ResendsTheStoredPacketsAskedForUnchanged) {
  // 65533..2 were sent; a store of 4 holds 65535..2. 65534 is gone, 500 never existed.
  binary nack;
  impl::AppendNack(nack, 0x99, Media, {65534, 65535, 0, 2, 500});
  Feed(nack);
  ASSERT_EQ(resent.size(), 3u);
  uint16_t expected[] = {65535, 0, 2};
  for (size_t i = 0; i < resent.size(); ++i)
    EXPECT_EQ(*resent[i], sentBySeq[expected[i]]) << expected[i];
}

TEST_F(NackResponderTest, ResendsEachStoredPacketOnceHoweverOftenOnePacketAsksForIt) {
  // A compound packet that repeats the same NACK must not multiply what goes out.
  binary nacks;
  // Answered one by one, these would send 200 packets.
  for (int i = 0; i < 50; ++i) impl::AppendNack(nacks, 0x99, Media, {65535, 0, 1, 2});
  Feed(nacks);
  EXPECT_EQ(resent.size(), 4u);
}

TEST_F(NackResponderTest, IgnoresWhatIsNotANackForItsStream) {
  binary otherStream, pli, garbage{byte(0x81), byte(205), byte(0), byte(9)};
  // Number 0 is in the store, so only the SSRC rules this request out. The garbage packet's length
  // field of 9 means 40 bytes, but it has 4.
  impl::AppendNack(otherStream, 0x99, Media + 1, {0});
  impl::AppendPli(pli, 0x99, Media);
  for (auto& rtcp : {otherStream, pli, garbage}) Feed(rtcp);
  EXPECT_TRUE(resent.empty());
}

}  // namespace
