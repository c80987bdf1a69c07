#include "webrtc_session.h"

#include <cstdio>
#include <random>
#include <utility>
#include <variant>

#include "ice_servers.h"
#include "json_escape.h"
#include "json_fields.h"
#include "vp8_rtp_packetizer.h"

namespace vistrel {
namespace {

constexpr int kVideoPayloadType = 96;
constexpr int kAudioPayloadType = 111;
constexpr uint32_t kVideoClockRate = 90000;
constexpr uint32_t kAudioClockRate = 48000;
constexpr uint16_t kH264MaxFragmentSize = 1220;
constexpr size_t kNackStoredPackets = 512;
constexpr const char* kH264Profile =
    "profile-level-id=42e01f;packetization-mode=1;level-asymmetry-allowed=1";
constexpr const char* kOpusProfile =
    "minptime=10;maxaveragebitrate=96000;stereo=1;sprop-stereo=1;useinbandfec=1";

uint32_t DrawSsrc() {
  std::random_device source;
  return static_cast<uint32_t>(source());
}

std::string ErrorObject(const char* text) { return "{\"error\":\"" + EscapeSdpText(text) + "\"}"; }

// The sender-report handler and the retransmission store behind a track's packetizer, in that
// order, so that both see finished RTP. Returns the sender-report handler.
std::shared_ptr<rtc::RtcpSrReporter> ChainSenderHandlers(
    const std::shared_ptr<rtc::MediaHandler>& packetizer,
    const std::shared_ptr<rtc::RtpPacketizationConfig>& config) {
  auto reporter = std::make_shared<rtc::RtcpSrReporter>(config);
  packetizer->addToChain(reporter);
  packetizer->addToChain(std::make_shared<rtc::RtcpNackResponder>(kNackStoredPackets));
  return reporter;
}

template <class Closable>
void CloseQuietly(std::shared_ptr<Closable>& object) {
  if (!object) return;
  try {
    object->close();
  } catch (...) {
  }
  object.reset();
}

int TrackOpenFlag(const std::shared_ptr<rtc::Track>& track) {
  if (!track) return -1;
  return track->isOpen() ? 1 : 0;
}

const char* StateName(rtc::PeerConnection::State state) {
  switch (state) {
    case rtc::PeerConnection::State::New:
      return "new";
    case rtc::PeerConnection::State::Connecting:
      return "connecting";
    case rtc::PeerConnection::State::Connected:
      return "connected";
    case rtc::PeerConnection::State::Disconnected:
      return "disconnected";
    case rtc::PeerConnection::State::Failed:
      return "failed";
    case rtc::PeerConnection::State::Closed:
      return "closed";
  }
  return "unknown";
}

std::string MessageBytes(const rtc::message_variant& message) {
  if (const auto* text = std::get_if<std::string>(&message)) return *text;
  const auto& bytes = std::get<rtc::binary>(message);
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace

WebRtcSession::WebRtcSession() : videoSsrc(DrawSsrc()), audioSsrc(DrawSsrc()) {}

WebRtcSession::~WebRtcSession() {
  std::lock_guard lock(sessionMutex);
  CloseLocked();
}

std::string WebRtcSession::HandleOffer() {
  std::lock_guard lock(sessionMutex);
  CloseLocked();
  try {
    CreatePeerConnection();

    rtc::Description::Video video("video", rtc::Description::Direction::SendOnly);
    videoRtpConfig = std::make_shared<rtc::RtpPacketizationConfig>(
        videoSsrc, "vsl-video", kVideoPayloadType, kVideoClockRate, 0);
    std::shared_ptr<rtc::RtpPacketizer> videoPacketizer;
    const bool vp8 = videoCodec == 1;
    if (vp8) {
      video.addVP8Codec(kVideoPayloadType, std::nullopt);
    } else {
      video.addH264Codec(kVideoPayloadType, kH264Profile);
    }
    video.addSSRC(videoSsrc, "vsl-video", "vsl-stream", "vsl-video");
    if (vp8) {
      videoPacketizer = std::make_shared<Vp8RtpPacketizer>(videoRtpConfig);
    } else {
      videoPacketizer = std::make_shared<rtc::H264RtpPacketizer>(
          rtc::H264RtpPacketizer::Separator::LongStartSequence, videoRtpConfig,
          kH264MaxFragmentSize);
    }
    videoSrReporter = ChainSenderHandlers(videoPacketizer, videoRtpConfig);
    std::fprintf(stderr, vp8 ? "[VSL-WebRTC] Using VP8 codec with custom packetizer\n"
                             : "[VSL-WebRTC] Using H.264 codec for video track\n");

    videoTrack = peerConnection->addTrack(video);
    videoTrack->onOpen([this] { OnVideoTrackOpen(); });
    videoTrack->onClosed([this] { OnVideoTrackClosed(); });
    videoTrack->onError([this](std::string error) { OnVideoTrackError(error); });
    videoTrack->setMediaHandler(videoPacketizer);

    if (audioEnabled) {
      rtc::Description::Audio audio("audio", rtc::Description::Direction::SendOnly);
      audio.addOpusCodec(kAudioPayloadType, kOpusProfile);
      audio.addSSRC(audioSsrc, "vsl-audio", "vsl-stream", "vsl-audio");
      audioTrack = peerConnection->addTrack(audio);
      audioTrack->onOpen([this] { OnAudioTrackOpen(); });
      audioTrack->onClosed([this] { OnAudioTrackClosed(); });
      audioRtpConfig = std::make_shared<rtc::RtpPacketizationConfig>(
          audioSsrc, "vsl-audio", kAudioPayloadType, kAudioClockRate, 0);
      auto audioPacketizer = std::make_shared<rtc::AudioRtpPacketizer<48000>>(audioRtpConfig);
      audioSrReporter = ChainSenderHandlers(audioPacketizer, audioRtpConfig);
      audioTrack->setMediaHandler(audioPacketizer);
      std::fprintf(stderr, "[VSL-WebRTC] Opus audio track added (SSRC=%u)\n", audioSsrc);
    }

    inputChannel = peerConnection->createDataChannel("input", rtc::DataChannelInit{});
    inputChannel->onOpen([this] { OnInputChannelOpen(); });
    inputChannel->onClosed([this] { OnInputChannelClosed(); });
    inputChannel->onMessage(
        [this](rtc::message_variant message) { OnInputChannelMessage(message); });

    peerConnection->setLocalDescription(rtc::Description::Type::Offer);
    const std::optional<rtc::Description> description = peerConnection->localDescription();
    if (!description) return "{\"error\":\"failed to generate offer\"}";
    const std::string sdp = std::string(*description);
    std::fprintf(stderr, "[VSL-WebRTC] Server offer generated (%zu bytes)\n", sdp.size());
    return "{\"type\":\"offer\",\"sdp\":\"" + EscapeSdpText(sdp) + "\"}";
  } catch (const std::exception& error) {
    std::fprintf(stderr, "[VSL-WebRTC] HandleOffer error: %s\n", error.what());
    CloseLocked();
    return ErrorObject(error.what());
  }
}

void WebRtcSession::CreatePeerConnection() {
  rtc::Configuration configuration;
  for (const std::string& entry : iceServers) {
    if (entry.empty()) continue;
    configuration.iceServers.emplace_back(entry);
    std::fprintf(stderr, "[VSL-WebRTC] ICE server: %s\n",
                 IceServerUrlWithoutCredentials(entry).c_str());
  }
  if (configuration.iceServers.empty()) {
    std::fprintf(stderr, "[VSL-WebRTC] No ICE servers configured (local-only mode)\n");
  }
  peerConnection = std::make_shared<rtc::PeerConnection>(configuration);
  const uint64_t generation = ++connectionGeneration;
  peerConnection->onLocalCandidate(
      [this, generation](rtc::Candidate candidate) { OnLocalCandidate(generation, candidate); });
  peerConnection->onStateChange(
      [this, generation](rtc::PeerConnection::State state) { OnStateChange(generation, state); });
  peerConnection->onDataChannel([this, generation](std::shared_ptr<rtc::DataChannel> channel) {
    OnIncomingDataChannel(generation, std::move(channel));
  });
}

std::string WebRtcSession::HandleAnswer(const std::string& body) {
  std::lock_guard lock(sessionMutex);
  if (!peerConnection) return "{\"error\":\"no active peer connection\"}";
  const std::string sdp = JsonGetStringUnescaped(body, "sdp");
  if (sdp.empty()) return "{\"error\":\"missing sdp in answer\"}";
  std::fprintf(stderr, "[VSL-WebRTC] Browser answer SDP:\n%s\n", sdp.c_str());
  try {
    const rtc::Description answer(sdp, rtc::Description::Type::Answer);
    peerConnection->setRemoteDescription(answer);
    std::fprintf(stderr, "[VSL-WebRTC] Remote answer applied. Track=%p open=%d, PC state=%d\n",
                 static_cast<void*>(videoTrack.get()), TrackOpenFlag(videoTrack),
                 static_cast<int>(peerConnection->state()));
    return "{\"status\":\"ok\"}";
  } catch (const std::exception& error) {
    std::fprintf(stderr, "[VSL-WebRTC] HandleAnswer error: %s\n", error.what());
    return ErrorObject(error.what());
  }
}

std::string WebRtcSession::AddIceCandidate(const std::string& body) {
  std::lock_guard lock(sessionMutex);
  if (!peerConnection) return "{\"error\":\"no active peer connection\"}";
  const std::string candidate = JsonGetStringUnescaped(body, "candidate");
  const std::string mid = JsonGetStringUnescaped(body, "sdpMid");
  if (candidate.empty())
    return "{\"status\":\"ok\",\"note\":\"empty candidate (end-of-candidates)\"}";
  try {
    peerConnection->addRemoteCandidate(rtc::Candidate(candidate, mid));
    return "{\"status\":\"ok\"}";
  } catch (const std::exception& error) {
    std::fprintf(stderr, "[VSL-WebRTC] AddIceCandidate error: %s\n", error.what());
    return ErrorObject(error.what());
  }
}

std::string WebRtcSession::TakeLocalCandidatesJson() {
  std::lock_guard lock(candidatesMutex);
  std::string reply = "[";
  for (size_t i = 0; i < pendingLocalCandidates.size(); ++i) {
    if (i > 0) reply += ',';
    reply += pendingLocalCandidates[i];
  }
  reply += ']';
  pendingLocalCandidates.clear();
  return reply;
}

bool WebRtcSession::SendDataChannelMessage(const std::string& message) {
  std::lock_guard lock(sessionMutex);
  if (!inputChannel) {
    std::fprintf(stderr, "[VSL-WebRTC] SendDataChannelMessage rejected: dataChannel=null len=%zu\n",
                 message.size());
    return false;
  }
  try {
    if (!inputChannel->isOpen()) {
      std::fprintf(stderr,
                   "[VSL-WebRTC] SendDataChannelMessage: DataChannel exists but NOT open "
                   "(active=%s len=%zu)\n",
                   connected ? "true" : "false", message.size());
      return false;
    }
    inputChannel->send(rtc::message_variant(message));
    return true;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "[VSL-WebRTC] SendDataChannelMessage exception: %s (len=%zu)\n",
                 error.what(), message.size());
    return false;
  }
}

void WebRtcSession::SetInputCallback(InputCallback callback) {
  std::lock_guard lock(sessionMutex);
  inputCallback = std::move(callback);
}

void WebRtcSession::Close() {
  std::lock_guard lock(sessionMutex);
  CloseLocked();
}

bool WebRtcSession::ConsumeKeyframeRequest() { return keyframeRequested.exchange(false); }

bool WebRtcSession::IsConnected() const { return connected; }

void WebRtcSession::CloseLocked() {
  connected = false;
  keyframeRequested = false;
  videoSendAttempts = 0;
  videoPacketsSent = 0;
  videoSendErrors = 0;
  audioPacketsSent = 0;
  videoSrReporter.reset();
  audioSrReporter.reset();
  CloseQuietly(inputChannel);
  std::vector<std::shared_ptr<rtc::DataChannel>> pageChannels;
  {
    std::lock_guard channels(browserChannelsMutex);
    pageChannels.swap(browserChannels);
  }
  for (auto& channel : pageChannels) CloseQuietly(channel);
  CloseQuietly(audioTrack);
  CloseQuietly(videoTrack);
  CloseQuietly(peerConnection);
  // Events of the connection just closed that are still on their way are ignored from here on.
  ++connectionGeneration;
  videoRtpConfig.reset();
  audioRtpConfig.reset();
  std::lock_guard candidates(candidatesMutex);
  pendingLocalCandidates.clear();
}

void WebRtcSession::OnStateChange(uint64_t generation, rtc::PeerConnection::State state) {
  std::fprintf(stderr, "[VSL-WebRTC] PeerConnection state: %s (%d)\n", StateName(state),
               static_cast<int>(state));
  if (generation != connectionGeneration) return;
  switch (state) {
    case rtc::PeerConnection::State::Connected: {
      connected = true;
      std::shared_ptr<rtc::Track> track;
      {
        std::lock_guard lock(sessionMutex);
        track = videoTrack;
      }
      std::fprintf(stderr, "[VSL-WebRTC] Track open=%d, sending enabled\n", TrackOpenFlag(track));
      break;
    }
    case rtc::PeerConnection::State::Disconnected:
    case rtc::PeerConnection::State::Failed:
    case rtc::PeerConnection::State::Closed:
      connected = false;
      break;
    default:
      break;
  }
}

void WebRtcSession::OnLocalCandidate(uint64_t generation, const rtc::Candidate& candidate) {
  std::string entry = "{\"candidate\":\"" + EscapeCandidateText(std::string(candidate)) +
                      "\",\"sdpMid\":\"" + candidate.mid() + "\"}";
  std::lock_guard lock(candidatesMutex);
  if (generation != connectionGeneration) return;
  pendingLocalCandidates.push_back(std::move(entry));
}

void WebRtcSession::OnIncomingDataChannel(uint64_t generation,
                                          std::shared_ptr<rtc::DataChannel> channel) {
  std::fprintf(stderr, "[VSL-WebRTC] Incoming DataChannel from browser: %s\n",
               channel->label().c_str());
  channel->onMessage([this](rtc::message_variant message) { OnBrowserChannelMessage(message); });
  const rtc::DataChannel* raw = channel.get();
  channel->onClosed([this, raw] { ForgetBrowserChannel(raw); });
  std::lock_guard lock(browserChannelsMutex);
  if (generation != connectionGeneration || channel->isClosed()) return;
  browserChannels.push_back(std::move(channel));
}

void WebRtcSession::ForgetBrowserChannel(const rtc::DataChannel* channel) {
  std::shared_ptr<rtc::DataChannel> released;  // dropped after the lock, outside the channel's list
  std::lock_guard lock(browserChannelsMutex);
  for (auto it = browserChannels.begin(); it != browserChannels.end(); ++it) {
    if (it->get() == channel) {
      released = std::move(*it);
      browserChannels.erase(it);
      break;
    }
  }
}

void WebRtcSession::OnVideoTrackOpen() {
  std::fprintf(stderr,
               "[VSL-WebRTC] Video track OPENED (ready to send) \xE2\x80?requesting keyframe\n");
  keyframeRequested = true;
}

void WebRtcSession::OnVideoTrackClosed() {
  std::fprintf(stderr, "[VSL-WebRTC] Video track CLOSED\n");
}

void WebRtcSession::OnVideoTrackError(const std::string& error) {
  std::fprintf(stderr, "[VSL-WebRTC] Video track ERROR: %s\n", error.c_str());
}

void WebRtcSession::OnAudioTrackOpen() {
  std::fprintf(stderr, "[VSL-WebRTC] Audio track OPENED\n");
}

void WebRtcSession::OnAudioTrackClosed() {
  std::fprintf(stderr, "[VSL-WebRTC] Audio track CLOSED\n");
}

void WebRtcSession::OnInputChannelOpen() {
  std::fprintf(stderr, "[VSL-WebRTC] Server DataChannel 'input' opened\n");
}

void WebRtcSession::OnInputChannelClosed() {
  std::fprintf(stderr, "[VSL-WebRTC] Server DataChannel 'input' closed\n");
}

void WebRtcSession::OnInputChannelMessage(const rtc::message_variant& message) {
  std::string text = MessageBytes(message);
  if (!text.empty()) Forward(text);
}

void WebRtcSession::OnBrowserChannelMessage(const rtc::message_variant& message) {
  if (const auto* text = std::get_if<std::string>(&message)) Forward(*text);
}

// The callback runs without sessionMutex: the off-screen callback answers heartbeats through
// SendDataChannelMessage, which takes it.
void WebRtcSession::Forward(const std::string& message) {
  InputCallback callback;
  {
    std::lock_guard lock(sessionMutex);
    callback = inputCallback;
  }
  if (callback) callback(message);
}

}  // namespace vistrel
