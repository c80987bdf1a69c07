// Data channels between two peers in one process: what each side saw, and opening one.
#pragma once

#include "peer_pair.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace rtc_test {

// What one side of a data channel saw.
struct ChannelLog {
  std::shared_ptr<rtc::DataChannel> channel;
  bool open = false;
  int closed = 0;
  std::vector<rtc::message_variant> messages;
};

inline void Watch(PeerPair& pair, const std::shared_ptr<rtc::DataChannel>& channel,
                  ChannelLog& log) {
  log.channel = channel;
  channel->onOpen([&] { pair.signal.update([&] { log.open = true; }); });
  channel->onClosed([&] { pair.signal.update([&] { ++log.closed; }); });
  channel->onMessage([&](rtc::message_variant message) {
    pair.signal.update([&] { log.messages.push_back(std::move(message)); });
  });
}

// A channel created on one side, and how both sides saw it.
struct OpenedChannel {
  ChannelLog local, remote;
  // The offerer's first channel when the answerer opens this one: kept, since a channel whose last
  // reference goes is closed, and the connection with it while it is being set up.
  ChannelLog starter;
};

inline void OpenChannel(PeerPair& pair, bool byOfferer, OpenedChannel& opened,
                        rtc::DataChannelInit init = {}, const std::string& label = "chat") {
  auto& creator = byOfferer ? pair.offerer : pair.answerer;
  auto& other = byOfferer ? pair.answerer : pair.offerer;
  other->onDataChannel(
      [&](std::shared_ptr<rtc::DataChannel> channel) { Watch(pair, channel, opened.remote); });
  Watch(pair, creator->createDataChannel(label, init), opened.local);
}

// The answerer has no local description until the offerer's offer arrives, so a channel it opens
// first needs the connection up: the offerer starts it with a channel of its own. The answerer's
// waits until that one is open: libdatachannel may open a channel made just as the connection
// comes up twice, and the remote side then resets it.
inline void Connect(PeerPair& pair, bool byOfferer, OpenedChannel& opened,
                    rtc::DataChannelInit init = {}) {
  if (!byOfferer) {
    Watch(pair, pair.offerer->createDataChannel("starter"), opened.starter);
    ASSERT_TRUE(pair.WaitConnected());
    ASSERT_TRUE(pair.signal.waitFor([&] { return opened.starter.open; }));
  }
  OpenChannel(pair, byOfferer, opened, init);
  ASSERT_TRUE(pair.WaitConnected());
  ASSERT_TRUE(pair.signal.waitFor([&] { return opened.local.open && opened.remote.open; }));
}

inline rtc::binary Bytes(size_t size, uint8_t seed) {
  rtc::binary data(size);
  for (size_t i = 0; i < size; ++i) data[i] = std::byte(static_cast<uint8_t>(seed + i * 7));
  return data;
}

// The offerer's offer reaches the answerer with another fingerprint, well-formed but not its own.
inline void SendOfferWithAnotherFingerprint(PeerPair& pair) {
  std::weak_ptr<rtc::PeerConnection> answerer = pair.answerer;
  pair.offerer->onLocalDescription([answerer](rtc::Description description) {
    std::string sdp = description;
    const auto at = sdp.find("a=fingerprint:sha-256 ") + 22;
    sdp.replace(at, 2, sdp.compare(at, 2, "00") == 0 ? "11" : "00");
    if (auto peer = answerer.lock()) peer->setRemoteDescription(rtc::Description(sdp, "offer"));
  });
}

// An offer for one data channel, generated and never answered.
struct UnansweredOffer {
  explicit UnansweredOffer(const rtc::Configuration& config = {}) : offerer(config) {
    offerer.onLocalDescription(
        [this](rtc::Description d) { signal.update([&] { description = std::move(d); }); });
    channel = offerer.createDataChannel("x");
    if (!signal.waitFor([&] { return description.has_value(); }))
      throw std::runtime_error("no offer");
  }

  Signal signal;  // before the connection, whose callbacks use it until it closes
  std::optional<rtc::Description> description;
  rtc::PeerConnection offerer;
  std::shared_ptr<rtc::DataChannel> channel;
};

}  // namespace rtc_test
