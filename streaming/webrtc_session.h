// The streaming server's one WebRTC peer: each offer replaces the peer connection by a new one with
// a send-only video track (H.264 or VP8), an audio track while audio is enabled and the data channel
// "input". It also keeps what the send functions need: the tracks' RTP settings and sender-report
// handlers, the two SSRCs, the key-frame request and the send counters.
#pragma once

#include <rtc/rtc.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio_send_state.h"

namespace vistrel {

class WebRtcSession {
 public:
  using InputCallback = std::function<void(const std::string& message)>;

  // Draws the two SSRCs, once per process: every offer carries the same pair.
  WebRtcSession();
  ~WebRtcSession();
  WebRtcSession(const WebRtcSession&) = delete;
  WebRtcSession& operator=(const WebRtcSession&) = delete;

  // Signalling; each returns the reply body of its route.
  std::string HandleOffer();
  std::string HandleAnswer(const std::string& body);
  std::string AddIceCandidate(const std::string& body);
  // The local candidates gathered since the last call, as a JSON array; each is handed out once.
  std::string TakeLocalCandidatesJson();

  // One text message on "input"; false when there is no open channel.
  bool SendDataChannelMessage(const std::string& message);
  // Receives every forwarded data-channel message; an empty function switches forwarding off.
  void SetInputCallback(InputCallback callback);
  void Close();

  // Per-frame calls: single atomic operations.
  bool ConsumeKeyframeRequest();
  bool IsConnected() const;

  // Media sending on the tracks (defined with the frame path). Each copies the pointers it needs
  // under sessionMutex and sends on the copies after releasing it.
  void SendH264NalUnit(const uint8_t* data, int32_t size, int64_t timestampUs, bool keyframe);
  void SendVp8Frame(const uint8_t* data, int32_t size, int64_t timestampUs, bool keyframe);
  void SendAudio(const float* samples, uint32_t frames, int32_t channels, int32_t sampleRate,
                 int64_t timestampUs);

  // Serialises signalling, closing, data-channel sends and the input callback's replacement. The
  // pointers below are written only under it; other threads copy them under it and use the copies.
  std::mutex sessionMutex;
  std::mutex candidatesMutex;  // guards pendingLocalCandidates; taken after sessionMutex
  std::shared_ptr<rtc::PeerConnection> peerConnection;
  std::shared_ptr<rtc::Track> videoTrack;  // mid "video"
  std::shared_ptr<rtc::Track> audioTrack;  // mid "audio"; null when audio was off at offer time
  std::shared_ptr<rtc::DataChannel> inputChannel;
  std::shared_ptr<rtc::RtpPacketizationConfig> videoRtpConfig;
  std::shared_ptr<rtc::RtpPacketizationConfig> audioRtpConfig;
  std::shared_ptr<rtc::RtcpSrReporter> videoSrReporter;
  std::shared_ptr<rtc::RtcpSrReporter> audioSrReporter;
  InputCallback inputCallback;
  std::vector<std::string> pendingLocalCandidates;  // JSON objects, oldest first
  std::atomic<bool> connected{false};
  std::atomic<bool> keyframeRequested{false};
  std::atomic<bool> audioEnabled{true};  // offers carry audio, captured audio is sent
  std::atomic<int32_t> videoCodec{0};    // of the next offer: 1 VP8, anything else H.264
  std::vector<std::string> iceServers;   // URLs for the next peer connection (sessionMutex)
  const uint32_t videoSsrc;
  const uint32_t audioSsrc;
  std::atomic<int64_t> videoSendAttempts{0};
  std::atomic<int64_t> videoPacketsSent{0};
  std::atomic<int64_t> videoSendErrors{0};
  std::atomic<int64_t> audioPacketsSent{0};
  AudioSendState audioSend;  // Opus samples between capture packets (SendAudio)

 private:
  // Both called with sessionMutex held.
  void CreatePeerConnection();
  void CloseLocked();

  void OnStateChange(uint64_t generation, rtc::PeerConnection::State state);
  void OnLocalCandidate(uint64_t generation, const rtc::Candidate& candidate);
  void OnIncomingDataChannel(uint64_t generation, std::shared_ptr<rtc::DataChannel> channel);
  void OnVideoTrackOpen();
  void OnVideoTrackClosed();
  void OnVideoTrackError(const std::string& error);
  void OnAudioTrackOpen();
  void OnAudioTrackClosed();
  void OnInputChannelOpen();
  void OnInputChannelClosed();
  void OnInputChannelMessage(const rtc::message_variant& message);
  void OnBrowserChannelMessage(const rtc::message_variant& message);
  void Forward(const std::string& message);
  void ForgetBrowserChannel(const rtc::DataChannel* channel);

  // Channels the page opens: a channel whose last reference goes may lose its handlers, so they
  // are kept until they close or the connection is replaced. A leaf lock, taken by the library's
  // threads, so that they never wait for a signalling step.
  std::mutex browserChannelsMutex;
  std::vector<std::shared_ptr<rtc::DataChannel>> browserChannels;
  // Counts the peer connections made: a late event of a replaced connection must not change the
  // state of its successor.
  std::atomic<uint64_t> connectionGeneration{0};
};

}  // namespace vistrel
