// VP8 frames cut into RTP packets: sizes, payload descriptors, markers and one time stamp a frame.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "vp8_rtp_packetizer.h"

namespace vistrel {
namespace {

struct Packet {
  size_t payloadSize;  // descriptor included
  std::byte descriptor;
  bool marker;
};

std::vector<Packet> Cut(size_t frameSize, uint16_t* firstSequence = nullptr) {
  auto config = std::make_shared<rtc::RtpPacketizationConfig>(0x1234, "c", 96, 90000);
  config->timestamp = 777;
  Vp8RtpPacketizer packetizer(config);
  rtc::message_vector messages{nullptr, rtc::make_message(0)};
  if (frameSize > 0) messages.push_back(rtc::make_message(frameSize));
  const uint16_t sequence = config->sequenceNumber;
  if (firstSequence) *firstSequence = sequence;
  packetizer.outgoing(messages, nullptr);
  std::vector<Packet> packets;
  for (size_t i = 0; i < messages.size(); ++i) {
    const auto* header = reinterpret_cast<const rtc::RtpHeader*>(messages[i]->data());
    EXPECT_EQ(header->version(), 2);
    EXPECT_EQ(header->payloadType(), 96);
    EXPECT_EQ(header->ssrc(), 0x1234u);
    EXPECT_EQ(header->timestamp(), 777u);
    EXPECT_EQ(header->seqNumber(), static_cast<uint16_t>(sequence + i));
    EXPECT_FALSE(header->extension());  // no extension id is configured
    const size_t headerSize = header->getSize();
    packets.push_back(
        {messages[i]->size() - headerSize, (*messages[i])[headerSize], header->marker() != 0});
  }
  return packets;
}

TEST(Vp8RtpPacketizer, CutsEachFrameBehindOneDescriptorByte) {
  const struct {
    size_t frameSize;
    std::vector<size_t> payloadSizes;
  } cases[] = {
      {0, {}},
      {1, {2}},
      {1199, {1200}},
      {1200, {1200, 2}},
      {2398, {1200, 1200}},
      {2399, {1200, 1200, 2}},
  };
  for (const auto& c : cases) {
    const std::vector<Packet> packets = Cut(c.frameSize);
    ASSERT_EQ(packets.size(), c.payloadSizes.size()) << c.frameSize;
    for (size_t i = 0; i < packets.size(); ++i) {
      EXPECT_EQ(packets[i].payloadSize, c.payloadSizes[i]) << c.frameSize << " #" << i;
      EXPECT_EQ(packets[i].descriptor, std::byte(i == 0 ? 0x10 : 0x00)) << c.frameSize << " #" << i;
      EXPECT_EQ(packets[i].marker, i + 1 == packets.size()) << c.frameSize << " #" << i;
    }
  }
}

}  // namespace
}  // namespace vistrel
