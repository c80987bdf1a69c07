// Two peers in one process with a sending video and audio track on the offerer: H.264 behind sender
// reports and NACK answers, Opus; a tap at the tail of the video chain.
#pragma once

#include "peer_pair.h"
#include "synthetic_h264.h"
#include "rtcp_packets.h"

#include <rtc/rtc.hpp>

#include <map>
#include <set>

namespace rtc_test {

using rtc::binary;

constexpr rtc::SSRC VideoSsrc = 0x1111;
constexpr rtc::SSRC AudioSsrc = 0x2222;

inline bool IsRtp(const binary& packet) { return packet.size() >= 12 && !rtc::IsRtcp(packet); }
inline uint16_t SeqOf(const binary& packet) {
  return reinterpret_cast<const rtc::RtpHeader*>(packet.data())->seqNumber();
}

// The tail of the sender's chain: records the RTP that leaves it and the RTCP that reaches it, and
// drops the packets it is told to, once, as a lossy network would.
class Tap : public rtc::MediaHandler {
 public:
  explicit Tap(Signal& signal) : mSignal(signal) {}

  void outgoing(rtc::message_vector& messages, const rtc::message_callback&) override {
    rtc::message_vector kept;
    mSignal.update([&] {
      for (auto& m : messages) {
        if (IsRtp(*m) && dropNext.erase(SeqOf(*m))) {
          dropped.push_back(*m);
          continue;
        }
        if (IsRtp(*m)) sent.push_back(*m);
        kept.push_back(m);
      }
    });
    messages.swap(kept);
  }
  void incoming(rtc::message_vector& messages, const rtc::message_callback&) override {
    mSignal.update([&] {
      for (auto& m : messages)
        if (auto parsed = test_rtcp::ParseRtcp(m->data(), m->size())) feedback.push_back(*parsed);
    });
  }

  std::set<uint16_t> dropNext;
  std::vector<binary> sent, dropped;
  std::vector<test_rtcp::ParsedRtcp> feedback;

 private:
  Signal& mSignal;
};

// The receiver's side of requestKeyframe and requestBitrate: a PLI and a REMB for the sender.
class Requester : public rtc::MediaHandler {
 public:
  bool requestKeyframe(const rtc::message_callback& send) override {
    binary pli;
    test_rtcp::AppendPli(pli, 7, VideoSsrc);
    send(rtc::make_message(std::move(pli)));
    return true;
  }
  bool requestBitrate(unsigned int bitrate, const rtc::message_callback& send) override {
    binary remb;
    test_rtcp::AppendRemb(remb, 7, bitrate, {VideoSsrc});
    send(rtc::make_message(std::move(remb)));
    return true;
  }
};

struct MediaPeers : testing::Test {
  PeerPair pair;
  std::shared_ptr<rtc::RtpPacketizationConfig> videoConfig =
      std::make_shared<rtc::RtpPacketizationConfig>(VideoSsrc, "video-cname", 96, 90000);
  std::shared_ptr<rtc::RtpPacketizationConfig> audioConfig =
      std::make_shared<rtc::RtpPacketizationConfig>(AudioSsrc, "audio-cname", 111, 48000);
  std::shared_ptr<rtc::RtcpSrReporter> reporter =
      std::make_shared<rtc::RtcpSrReporter>(videoConfig);
  std::shared_ptr<Tap> tap = std::make_shared<Tap>(pair.signal);
  std::shared_ptr<rtc::Track> video, audio;
  std::map<std::string, std::shared_ptr<rtc::Track>> remoteTracks;
  std::map<std::string, std::vector<binary>> received;  // by mid, in arrival order
  int opened = 0, remoteOpened = 0;                     // tracks open on each side

  void SetUp() override {
    pair.answerer->onTrack([this](std::shared_ptr<rtc::Track> track) {
      track->onOpen([this] { pair.signal.update([&] { ++remoteOpened; }); });
      track->onMessage(
          [this, mid = track->mid()](binary data) {
            pair.signal.update([&] { received[mid].push_back(std::move(data)); });
          },
          nullptr);
      pair.signal.update([&] { remoteTracks[track->mid()] = track; });
    });

    rtc::Description::Video videoSection("video", rtc::Description::Direction::SendOnly);
    videoSection.addH264Codec(96);
    videoSection.addSSRC(VideoSsrc, "video-cname", "stream", "video");
    video = pair.offerer->addTrack(videoSection);
    video->setMediaHandler(std::make_shared<rtc::H264RtpPacketizer>(
        rtc::NalUnit::Separator::LongStartSequence, videoConfig));
    video->chainMediaHandler(reporter);
    video->chainMediaHandler(std::make_shared<rtc::RtcpNackResponder>());
    video->chainMediaHandler(tap);

    rtc::Description::Audio audioSection("audio", rtc::Description::Direction::SendOnly);
    audioSection.addOpusCodec(111);
    audioSection.addSSRC(AudioSsrc, "audio-cname", "stream", "audio");
    audio = pair.offerer->addTrack(audioSection);
    audio->setMediaHandler(std::make_shared<rtc::OpusRtpPacketizer>(audioConfig));

    for (auto* track : {&video, &audio})
      (*track)->onOpen([this] { pair.signal.update([&] { ++opened; }); });
    pair.offerer->setLocalDescription();
    ASSERT_TRUE(pair.WaitConnected());
    ASSERT_TRUE(pair.signal.waitFor(
        [&] { return opened == 2 && remoteOpened == 2 && remoteTracks.size() == 2; }));
  }

  size_t ReceivedRtp(const std::string& mid) {
    auto& packets = received[mid];
    return size_t(std::count_if(packets.begin(), packets.end(), IsRtp));
  }

  void SendVideo(int frames) {
    SyntheticH264Encoder encoder(320, 240, 30, 500'000);
    for (int i = 0; i < frames; ++i) {
      videoConfig->timestamp =
          videoConfig->startTimestamp + videoConfig->secondsToTimestamp(i / 30.0);
      ASSERT_TRUE(video->send(encoder.Encode(i == 0)));
    }
  }
};

}  // namespace rtc_test
