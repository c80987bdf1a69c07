// Sending a 1080p H.264 stream at 60 frames per second: the track's handler chain (H.264
// packetizer, sender reports once a second, retransmission store), SRTP and a loopback UDP socket,
// one iteration a frame. The reference cuts the same frames into packets of the same size behind a
// fixed header with no parsing at all, and protects and sends them the same way; the ratio of the
// two is what the chain costs above moving the bytes.
#include <rtc/h264rtppacketizer.hpp>
#include <rtc/rtcpnackresponder.hpp>
#include <rtc/rtcpsrreporter.hpp>

#include "synthetic_h264.h"
#include "srtp_sender.h"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {

constexpr int Fps = 60;
constexpr uint16_t MaxFragmentSize = 1220;
constexpr size_t RtpHeaderSize = 12;  // no CSRCs, no extension

// Two seconds of video, a key frame at the start of each.
const std::vector<rtc::binary>& Frames() {
  static const std::vector<rtc::binary> frames = [] {
    SyntheticH264Encoder encoder(1920, 1080, Fps, 8'000'000);
    std::vector<rtc::binary> encoded;
    for (int i = 0; i < 2 * Fps; ++i)
      if (auto frame = encoder.Encode(i % Fps == 0); !frame.empty())
        encoded.push_back(std::move(frame));
    return encoded;
  }();
  return frames;
}

// SRTP, then a UDP socket connected to a loopback socket that nobody reads (the kernel drops
// what does not fit, which costs the sender nothing more).
class ProtectedSocket {
 public:
  ProtectedSocket() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    mReceiver = socket(AF_INET, SOCK_DGRAM, 0);
    mSender = socket(AF_INET, SOCK_DGRAM, 0);
    if (mReceiver < 0 || mSender < 0 ||
        bind(mReceiver, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        getsockname(mReceiver, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        connect(mSender, reinterpret_cast<sockaddr*>(&address), length) != 0)
      throw std::runtime_error("loopback sockets");
  }
  ~ProtectedSocket() {
    close(mSender);
    close(mReceiver);
  }

  void send(const rtc::binary& packet) {
    const auto& protectedPacket = mSrtp.Protect(packet.data(), packet.size());
    if (!protectedPacket.empty())
      ::send(mSender, protectedPacket.data(), protectedPacket.size(), MSG_DONTWAIT);
  }

 private:
  SrtpSender mSrtp;
  int mReceiver = -1;
  int mSender = -1;
};

void Report(benchmark::State& state, int64_t packets, int64_t bytes) {
  state.counters["packets/s"] = benchmark::Counter(double(packets), benchmark::Counter::kIsRate);
  state.counters["packets/frame"] =
      benchmark::Counter(double(packets), benchmark::Counter::kAvgIterations);
  state.SetBytesProcessed(bytes);
}

// range(0): 1 protects and sends every packet, 0 stops after packetizing.
void BM_TrackChain(benchmark::State& state) {
  const auto& frames = Frames();
  auto config = std::make_shared<rtc::RtpPacketizationConfig>(0x1234, "vsl-video", 96, 90000);
  auto packetizer = std::make_shared<rtc::H264RtpPacketizer>(
      rtc::NalUnit::Separator::LongStartSequence, config, MaxFragmentSize);
  auto reporter = std::make_shared<rtc::RtcpSrReporter>(config);
  packetizer->addToChain(reporter);
  packetizer->addToChain(std::make_shared<rtc::RtcpNackResponder>());
  ProtectedSocket socket;
  const bool send = state.range(0) != 0;
  rtc::message_callback direct = [&](rtc::message_ptr m) { socket.send(*m); };

  int64_t index = 0, packets = 0, bytes = 0;
  for (auto _ : state) {
    const auto& frame = frames[size_t(index) % frames.size()];
    config->timestamp = config->startTimestamp + config->secondsToTimestamp(double(index++) / Fps);
    if (config->timestampToSeconds(config->timestamp - reporter->lastReportedTimestamp()) > 1.0)
      reporter->setNeedsToReport();
    rtc::message_vector messages{rtc::make_message(frame.begin(), frame.end())};
    packetizer->outgoingChain(messages, direct);
    if (send)
      for (const auto& message : messages) socket.send(*message);
    packets += int64_t(messages.size());
    bytes += int64_t(frame.size());
  }
  Report(state, packets, bytes);
}

void BM_Reference_CopyIntoPackets(benchmark::State& state) {
  const auto& frames = Frames();
  ProtectedSocket socket;
  const bool send = state.range(0) != 0;
  rtc::binary packet;
  uint16_t seq = 0;

  int64_t index = 0, packets = 0, bytes = 0;
  for (auto _ : state) {
    const auto& frame = frames[size_t(index++) % frames.size()];
    for (size_t offset = 0; offset < frame.size(); offset += MaxFragmentSize) {
      size_t length = std::min<size_t>(MaxFragmentSize, frame.size() - offset);
      packet.resize(RtpHeaderSize + length);
      auto& header = *reinterpret_cast<rtc::RtpHeader*>(packet.data());
      header._first = 0x80;
      header._payloadType = 96;
      header.setSeqNumber(seq++);
      header.setTimestamp(uint32_t(index));
      header.setSsrc(0x1234);
      std::memcpy(packet.data() + RtpHeaderSize, frame.data() + offset, length);
      if (send) socket.send(packet);
      benchmark::DoNotOptimize(packet.data());
      ++packets;
    }
    bytes += int64_t(frame.size());
  }
  Report(state, packets, bytes);
}

BENCHMARK(BM_TrackChain)->Arg(0)->Arg(1)->ArgName("send");
BENCHMARK(BM_Reference_CopyIntoPackets)->Arg(0)->Arg(1)->ArgName("send");

}  // namespace

BENCHMARK_MAIN();
