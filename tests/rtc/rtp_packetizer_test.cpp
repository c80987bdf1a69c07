/*
 * Checks the bytes that the packetizer puts before a payload: the fixed RTP header and the
 * one-byte header extensions, both filled from a shared RtpPacketizationConfig. Packetizing reads
 * the timestamp from the config and advances the sequence number stored there, so the tests set
 * the config first and look at it again afterwards. The last test covers the config's conversion
 * between seconds and clock ticks.
 */
#include <rtc/rtppacketizer.hpp>

#include <gtest/gtest.h>

#include <cmath>

using namespace rtc;

namespace {

// A codec packetizer's view: packetize() is what derived classes build on.
class ExposedPacketizer : public RtpPacketizer {
 public:
  using RtpPacketizer::packetize;
  using RtpPacketizer::RtpPacketizer;
};

binary Bytes(std::initializer_list<int> values) {
  binary data;
  for (int v : values) data.push_back(byte(v));
  return data;
}

const RtpHeader& HeaderOf(const message_ptr& packet) {
  return *reinterpret_cast<const RtpHeader*>(packet->data());
}

TEST(RtpPacketizer, WritesTheHeaderAndAdvancesTheSequence) {
  auto config = std::make_shared<RtpPacketizationConfig>(0xDEADBEEF, "cname", 96, 90000);
  // Two below the wrap, so three packets run through 65534, 65535 and 0. The config holds the next
  // number to use and ends at 1.
  config->sequenceNumber = 65534;
  config->timestamp = 0xFFFFFFF0;
  ExposedPacketizer packetizer(config);

  struct Case {
    bool mark;
    uint16_t seq;
  } cases[] = {{false, 65534}, {true, 65535}, {false, 0}};
  for (auto& c : cases) {
    auto packet = packetizer.packetize(std::make_shared<binary>(Bytes({1, 2, 3})), c.mark);
    // 12 bytes of fixed header and 3 of payload.
    ASSERT_EQ(packet->size(), 15u);
    auto& header = HeaderOf(packet);
    EXPECT_EQ(header.version(), 2);
    EXPECT_FALSE(header.padding());
    EXPECT_FALSE(header.extension());
    EXPECT_EQ(header.csrcCount(), 0);
    EXPECT_EQ(header.marker(), c.mark);
    EXPECT_EQ(header.payloadType(), 96);
    EXPECT_EQ(header.seqNumber(), c.seq);
    EXPECT_EQ(header.timestamp(), 0xFFFFFFF0u);
    EXPECT_EQ(header.ssrc(), 0xDEADBEEFu);
    EXPECT_EQ(binary(packet->begin() + 12, packet->end()), Bytes({1, 2, 3}));
    EXPECT_EQ(packet->stream, 0xDEADBEEFu);
  }
  EXPECT_EQ(config->sequenceNumber, 1);
}

TEST(RtpPacketizer, WritesOneByteHeaderExtensions) {
  // An extension block is 0xBEDE, a count of 32-bit words, then the elements, padded with zeros to
  // a full word. The first byte of an element holds the id in its upper four bits and the data
  // length minus one in the lower: 0x30 is id 3 with 1 byte, 0x24 is id 2 with the 5 bytes of
  // "video".
  struct Case {
    const char* name;
    std::function<void(RtpPacketizationConfig&)> setUp;
    binary extension;  // what follows the fixed header, before the payload
  } cases[] = {
      {"none", [](RtpPacketizationConfig&) {}, {}},
      {"orientation", [](RtpPacketizationConfig& c) { c.videoOrientation = 0x05; },
       Bytes({0xBE, 0xDE, 0, 1, 0x30, 0x05, 0, 0})},
      {"mid",
       [](RtpPacketizationConfig& c) {
         c.videoOrientation = 1;
         c.midId = 2;
         c.mid = "video";
       },
       Bytes({0xBE, 0xDE, 0, 2, 0x30, 0x01, 0x24, 'v', 'i', 'd', 'e', 'o'})},
      {"playout delay",
       [](RtpPacketizationConfig& c) {
         // Both delays are 12 bits wide and share three bytes: 0x123 and 0x456 become 12 34 56.
         // The 0x52 before them is id 5 with 3 bytes.
         c.playoutDelayId = 5;
         c.playoutDelayMin = 0x123;
         c.playoutDelayMax = 0x456;
       },
       Bytes({0xBE, 0xDE, 0, 2, 0x30, 0, 0x52, 0x12, 0x34, 0x56, 0, 0})},
      {"ids the one-byte form cannot hold are left out",
       [](RtpPacketizationConfig& c) {
         // Id 15 is reserved in the one-byte form, and its four length bits reach 16 bytes at
         // most, so a rid of 17 does not fit.
         c.midId = 15;
         c.mid = "m";
         c.ridId = 4;
         c.rid = std::string(17, 'r');
       },
       Bytes({0xBE, 0xDE, 0, 1, 0x30, 0, 0, 0})},
  };
  for (auto& c : cases) {
    // Id 0 turns the orientation extension off. With id 3 it is written even when its value is 0,
    // which is why the other cases all begin with 0x30.
    uint8_t orientationId = std::string(c.name) == "none" ? 0 : 3;
    auto config = std::make_shared<RtpPacketizationConfig>(1, "cname", 96, 90000, orientationId);
    c.setUp(*config);
    ExposedPacketizer packetizer(config);
    auto packet = packetizer.packetize(std::make_shared<binary>(Bytes({0xAA})), false);
    auto& header = HeaderOf(packet);
    EXPECT_EQ(header.extension(), !c.extension.empty()) << c.name;
    EXPECT_EQ(header.getSizeWithExtension(), 12 + c.extension.size()) << c.name;
    // The payload is a single byte, so what lies between byte 12 and the last byte is the
    // extension block.
    EXPECT_EQ(binary(packet->begin() + 12, packet->end() - 1), c.extension) << c.name;
    EXPECT_EQ(packet->back(), byte(0xAA)) << c.name;
  }
}

TEST(RtpPacketizer, OutgoingMakesOnePacketPerBinaryMessage) {
  auto config = std::make_shared<RtpPacketizationConfig>(7, "cname", 111, 48000);
  config->sequenceNumber = 10;
  auto packetizer = std::make_shared<OpusRtpPacketizer>(config);
  // The text message stays in its place, unpacketized, and takes no sequence number.
  message_vector messages{make_message(Bytes({1, 2})), make_message(Bytes({3})),
                          make_message(std::string("text passes"))};
  packetizer->outgoing(messages, [](message_ptr) {});
  ASSERT_EQ(messages.size(), 3u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(HeaderOf(messages[i]).seqNumber(), 10 + i);
    EXPECT_EQ(HeaderOf(messages[i]).payloadType(), 111);
    EXPECT_FALSE(HeaderOf(messages[i]).marker());
  }
  EXPECT_EQ(messages[1]->size(), 13u);
  EXPECT_EQ(messages[2]->type, Message::String);
  EXPECT_EQ(OpusRtpPacketizer::DefaultClockRate, 48000u);
}

TEST(RtpPacketizationConfig, ConvertsBetweenSecondsAndTicks) {
  // 0.0199999 s at 48000 is 959.9952 ticks and rounds to 960. 100000 s at 90000 is 9000000000
  // ticks, which leaves 410065408 after two wraps of 32 bits. -1 s wraps backwards to 4294877296.
  // NaN has no integer value to convert to, so it needs a defined result: 0.
  struct Case {
    double seconds;
    uint32_t clockRate;
    uint32_t ticks;
  } cases[] = {
      {1.0, 48000, 48000},
      {1.0, 90000, 90000},
      {1.0 / 30, 90000, 3000},  // rounded, not truncated to 2999
      {0.0199999, 48000, 960},
      {100000.0, 90000, uint32_t(uint64_t(9000000000) % (uint64_t(1) << 32))},  // wraps
      {-1.0, 90000, uint32_t(-90000)},
      {NAN, 90000, 0},
  };
  for (auto& c : cases)
    EXPECT_EQ(RtpPacketizationConfig::getTimestampFromSeconds(c.seconds, c.clockRate), c.ticks)
        << c.seconds;

  RtpPacketizationConfig config(1, "cname", 96, 90000);
  EXPECT_EQ(config.startTimestamp, config.timestamp);
  EXPECT_EQ(config.secondsToTimestamp(2.0), 180000u);
  EXPECT_DOUBLE_EQ(config.timestampToSeconds(45000), 0.5);
}

}  // namespace
