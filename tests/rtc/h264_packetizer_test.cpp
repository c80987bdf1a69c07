#include <rtc/global.hpp>
#include <rtc/h264rtppacketizer.hpp>

#include <gtest/gtest.h>

using namespace rtc;

namespace {

binary Bytes(std::initializer_list<int> values) {
  binary data;
  for (int v : values) data.push_back(byte(v));
  return data;
}

binary Concat(std::initializer_list<binary> parts) {
  binary all;
  for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A NAL unit: the header byte, then size - 1 bytes counting up from 1.
binary Unit(int header, size_t size) {
  binary unit{byte(header)};
  for (size_t i = 1; i < size; ++i) unit.push_back(byte(i));
  return unit;
}

binary Slice(const binary& data, size_t begin, size_t end) {
  return binary(data.begin() + begin, data.begin() + end);
}

struct Packet {
  binary payload;
  bool marker;
};

const binary Long = Bytes({0, 0, 0, 1});
const binary Short = Bytes({0, 0, 1});
const binary Idr = Unit(0x65, 20);  // F 0, NRI 3, type 5
const binary Sps = Unit(0x67, 3);

struct Case {
  const char* name;
  NalUnit::Separator separator;
  binary frame;
  std::vector<Packet> packets;
};

const Case Cases[] = {
    {"long start codes",
     NalUnit::Separator::LongStartSequence,
     Concat({Long, Sps, Long, Unit(0x68, 2)}),
     {{Sps, false}, {Unit(0x68, 2), true}}},
    {"short start codes",
     NalUnit::Separator::ShortStartSequence,
     Concat({Short, Sps, Short, Unit(0x68, 2)}),
     {{Sps, false}, {Unit(0x68, 2), true}}},
    {"mixed start codes",
     NalUnit::Separator::StartSequence,
     Concat({Long, Sps, Short, Unit(0x68, 2)}),
     {{Sps, false}, {Unit(0x68, 2), true}}},
    {"short code is no separator for long",
     NalUnit::Separator::LongStartSequence,
     Concat({Long, Sps, Short, Unit(0x68, 2)}),
     {{Concat({Sps, Short, Unit(0x68, 2)}), true}}},
    {"trailing zeros and leading bytes dropped",
     NalUnit::Separator::StartSequence,
     Concat({Bytes({0, 0}), Long, Sps, Bytes({0, 0}), Long, Unit(0x68, 2), Bytes({0})}),
     {{Sps, false}, {Unit(0x68, 2), true}}},
    {"length prefixes",
     NalUnit::Separator::Length,
     Concat({Bytes({0, 0, 0, 3}), Sps, Bytes({0, 0, 0, 0}), Bytes({0, 0, 0, 2}), Unit(0x68, 2)}),
     {{Sps, false}, {Unit(0x68, 2), true}}},
    {"length past the end drops the frame",
     NalUnit::Separator::Length,
     Concat({Bytes({0, 0, 0, 3}), Sps, Bytes({0, 0, 0, 9}), Unit(0x68, 2)}),
     {}},
    {"truncated length drops the frame",
     NalUnit::Separator::Length,
     Concat({Bytes({0, 0, 0, 3}), Sps, Bytes({0, 0})}),
     {}},
    {"empty frame", NalUnit::Separator::LongStartSequence, {}, {}},
    {"unit of exactly the fragment size",
     NalUnit::Separator::LongStartSequence,
     Concat({Long, Unit(0x65, 8)}),
     {{Unit(0x65, 8), true}}},
    // one byte more: 8 payload bytes in fragments of 6 + 2
    {"unit one byte over",
     NalUnit::Separator::LongStartSequence,
     Concat({Long, Unit(0x65, 9)}),
     {{Concat({Bytes({0x7C, 0x85}), Slice(Unit(0x65, 9), 1, 7)}), false},
      {Concat({Bytes({0x7C, 0x45}), Slice(Unit(0x65, 9), 7, 9)}), true}}},
    {"FU-A start, middle and end, then a small unit",
     NalUnit::Separator::LongStartSequence,
     Concat({Long, Idr, Long, Sps}),
     {{Concat({Bytes({0x7C, 0x85}), Slice(Idr, 1, 7)}), false},
      {Concat({Bytes({0x7C, 0x05}), Slice(Idr, 7, 13)}), false},
      {Concat({Bytes({0x7C, 0x05}), Slice(Idr, 13, 19)}), false},
      {Concat({Bytes({0x7C, 0x45}), Slice(Idr, 19, 20)}), false},
      {Sps, true}}},
    // F set, NRI 0, type 1: the indicator keeps F and NRI, the header the type
    {"FU-A keeps F and NRI",
     NalUnit::Separator::LongStartSequence,
     Concat({Long, Unit(0x81, 10)}),
     {{Concat({Bytes({0x9C, 0x81}), Slice(Unit(0x81, 10), 1, 7)}), false},
      {Concat({Bytes({0x9C, 0x41}), Slice(Unit(0x81, 10), 7, 10)}), true}}},
};

TEST(H264RtpPacketizer, CutsFramesIntoPackets) {
  for (auto& c : Cases) {
    auto config = std::make_shared<RtpPacketizationConfig>(42, "cname", 96, 90000);
    config->sequenceNumber = 65535;
    config->timestamp = 123456;
    H264RtpPacketizer packetizer(c.separator, config, 8);
    message_vector messages{make_message(binary(c.frame))};
    packetizer.outgoing(messages, [](message_ptr) {});

    ASSERT_EQ(messages.size(), c.packets.size()) << c.name;
    for (size_t i = 0; i < messages.size(); ++i) {
      auto& header = *reinterpret_cast<const RtpHeader*>(messages[i]->data());
      EXPECT_EQ(header.seqNumber(), uint16_t(65535 + i)) << c.name << " #" << i;
      EXPECT_EQ(header.timestamp(), 123456u) << c.name << " #" << i;
      EXPECT_EQ(header.marker(), c.packets[i].marker) << c.name << " #" << i;
      EXPECT_EQ(Slice(*messages[i], 12, messages[i]->size()), c.packets[i].payload)
          << c.name << " #" << i;
      EXPECT_LE(messages[i]->size() - 12, 8u) << c.name << " #" << i;
    }
  }
}

TEST(H264RtpPacketizer, WarnsWhenItDropsAMalformedFrame) {
  std::vector<std::string> warnings;
  rtc::InitLogger(LogLevel::Warning, [&](LogLevel level, std::string text) {
    if (level == LogLevel::Warning) warnings.push_back(std::move(text));
  });
  auto config = std::make_shared<RtpPacketizationConfig>(42, "cname", 96, 90000);
  H264RtpPacketizer packetizer(NalUnit::Separator::Length, config);
  message_vector messages{make_message(Concat({Bytes({0, 0, 0, 9}), Sps}))};
  packetizer.outgoing(messages, [](message_ptr) {});
  rtc::InitLogger(LogLevel::None);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(warnings.size(), 1u);
}

TEST(H264RtpPacketizer, DefaultFragmentSizeFitsTheMinimumMtu) {
  auto config = std::make_shared<RtpPacketizationConfig>(42, "cname", 96, 90000);
  H264RtpPacketizer packetizer(NalUnit::Separator::LongStartSequence, config);
  message_vector messages{make_message(Concat({Long, Unit(0x65, 5000)}))};
  packetizer.outgoing(messages, [](message_ptr) {});
  ASSERT_EQ(messages.size(), 5u);  // 4999 payload bytes in fragments of 1218
  for (auto& packet : messages) EXPECT_LE(packet->size(), 12u + 1220u);
  EXPECT_EQ(messages[0]->size(), 12u + 1220u);
}

}  // namespace
