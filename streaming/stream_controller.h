// The streaming server's one process-wide object: every export reaches it first, and it owns the
// HTTP control server, the platform objects behind the media seams, the settings, the host's window
// list, the capture state, the frame-path counters and the mailboxes to the host.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "control_http_server.h"
#include "server_callbacks.h"
#include "webrtc_session.h"
#include "window_info.h"
#include "Vistrel.h"
#include "media/capture_source.h"
#include "media/input_injector.h"
#include "media/video_encoder.h"

// Lets g++ and clang check Log's format strings; other compilers take the plain declaration.
#if defined(__GNUC__)
#define VISTREL_PRINTF_FORMAT(formatIndex, firstArgument) \
  __attribute__((format(printf, formatIndex, firstArgument)))
#else
#define VISTREL_PRINTF_FORMAT(formatIndex, firstArgument)
#endif

namespace vistrel {

using LogCallback = VSL_LogCallback;

// Mailboxes to the host: a poster fills the fields under the mutex and then sets pending.
struct OffscreenRequest {
  std::atomic<bool> pending{false};
  int32_t fps = 30;
  int32_t width = 0;
  int32_t height = 0;
  float dpr = 0;
  std::string windowType;
  std::mutex mutex;
};

struct CompositeRequest {
  std::atomic<bool> pending{false};
  int32_t fps = 30;
  int32_t width = 0;
  int32_t height = 0;
  float dpr = 0;
  std::string body;  // the whole request body
  std::mutex mutex;
};

struct ResizeRequest {
  std::atomic<bool> pending{false};
  int32_t width = 0;
  int32_t height = 0;
  float dpr = 0;
  std::mutex mutex;
};

class StreamController {
 public:
  // Built on the first call of any export, destroyed when the library is unloaded.
  static StreamController& Instance();

  StreamController(const StreamController&) = delete;
  StreamController& operator=(const StreamController&) = delete;

  // One controller line, to the log callback when one is set, else to standard error. Cut to 1023 bytes.
  void Log(int32_t level, const char* format, ...) VISTREL_PRINTF_FORMAT(3, 4);

  // Server lifecycle.
  int32_t StartServer(int32_t port);
  void StopServer();
  bool IsRunning() const;
  int32_t BoundPort() const;
  void SetLogCallback(LogCallback callback);
  void SetUnityPid(int32_t pid);
  // Replaces the encoder by one of the codec chosen from the preference and the probes. The caller
  // holds encoderMutex.
  void SelectCodec();

  // Frame path.
  bool PushFrame(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride);
  void OnCapturedFrame(const ICaptureSource::FrameData& frame);
  void OnEncodedFrame(const EncodedFrame& frame);
  void OnCapturedAudio(const ICaptureSource::AudioData& audio);

  // Capture control and the host's handshakes.
  bool StartCapture(uint32_t windowId, int32_t fps, int32_t width, int32_t height);
  bool StartOffscreenCapture(int32_t fps, int32_t width, int32_t height);
  void StopCapture();
  void InjectInput(const std::string& eventJson);
  void CompleteUndock(int32_t instanceId, uint32_t window);
  void CompleteRedock(int32_t instanceId);
  int32_t GetPendingUndockRequest();
  int32_t GetPendingRedockRequest();
  int32_t GetPendingOffscreenRequest(char* buffer, int32_t capacity, int32_t* fps, int32_t* width,
                                     int32_t* height, float* dpr);
  int32_t GetPendingCompositeRequest(char* buffer, int32_t capacity, int32_t* fps, int32_t* width,
                                     int32_t* height, float* dpr);
  int32_t GetPendingResize(int32_t* width, int32_t* height, float* dpr);
  int32_t GetActiveOffscreenWindowType(char* buffer, int32_t capacity);
  int32_t GetPendingInput(char* buffer, int32_t capacity);
  float GetSecondsSinceLastHeartbeat();
  bool IsOffscreenActive() const;
  // The control callbacks' work: each returns its route's reply.
  std::string StartOffscreenStream(const std::string& body);
  std::string HandleCompositeRequest(const std::string& body, const char* label);
  std::string RequestResize(const std::string& body);
  // The session's input callback in off-screen mode: heartbeats answered, every message queued.
  void OnOffscreenDataChannelMessage(const std::string& message);

  // Stream status, the data channel and the window list.
  int32_t GetStreamStatusJson(char* buffer, int32_t capacity, int32_t* length);
  // The stream settings and diagnostics, each giving its route's reply.
  std::string GetStreamStatusJson();
  std::string GetEncoderDebugJson();
  std::string SetAudioEnabled(const std::string& body);
  std::string SetIceServers(const std::string& body);
  std::string GetIceServersJson();
  std::string SetCodecPreference(const std::string& body);
  std::string GetCodecJson();
  bool SendDataChannelMessage(const char* data, int32_t length);
  bool UpdateWindowList(const char* json);
  int32_t GetWindowListJson(char* buffer, int32_t capacity, int32_t* length);
  // The operating-system windows merged with the host's list, as the page's JSON.
  std::string GetWindowListJson();
  // Host view types onto the windows whose titles match, and the docked views as virtual windows.
  static void MergeUnityWindows(std::vector<WindowInfo>& windows, const std::string& hostJson);
  // The host's rectangle of a virtual window id; all 0 when there is none.
  ScreenRegion FindVirtualWindowRegion(uint32_t virtualId);

 private:
  friend struct StreamControllerTestAccess;  // tests reach the session through it

  StreamController() = default;
  ~StreamController();
  void StopEverything();  // at unload; a second call finds nothing left

  // The control callbacks, each filled by the module whose replies it gives; an empty member gets
  // its route's fixed reply. Every member holds only a pointer to this controller.
  ServerCallbacks BuildServerCallbacks();
  void AddWindowListCallbacks(ServerCallbacks& callbacks);
  void AddCaptureControlCallbacks(ServerCallbacks& callbacks);
  void AddSettingsCallbacks(ServerCallbacks& callbacks);
  void AddSignalingCallbacks(ServerCallbacks& callbacks);
  // Capture control's steps. The undock wait gives the window the host or the desktop showed, or 0;
  // it and the new-window search end early once a capture stop has been asked for since stopsSeen.
  uint32_t AwaitUndockedWindow(int32_t instanceId, uint64_t stopsSeen);
  bool CaptureStopRequestedSince(uint64_t stopsSeen) const;
  // A start's target, rate and size; frame count and encoder size begin again.
  void TakeCaptureRequest(uint32_t requestedWindow, int32_t requestedFps, int32_t requestedWidth,
                          int32_t requestedHeight);
  void ResetSendCounters();
  // Points the active encoder's encoded frames at OnEncodedFrame. The caller holds encoderMutex.
  void SetEncoderFrameCallback();
  void QueueInputForHost(const std::string& message);
  void SetActiveWindowType(const std::string& windowType);

  // The session's part of a server start (ICE servers dropped, input wired) and of a stop.
  void PrepareSessionForStart();
  void CloseSession();
  std::string CodecJsonLocked();  // the caller holds encoderMutex
  bool CaptureIsCapturing();
  // The frame path's steps shared by both sources, called with encoderMutex held.
  int32_t MatchEncoderSize(int32_t frameWidth, int32_t frameHeight);
  bool ConsumeSendableKeyframeRequest();
  bool EncodeFrame(const uint8_t* pixels, int32_t stride, int32_t frameWidth, int32_t frameHeight,
                   int64_t timestampUs, bool forceKeyframe);

  std::mutex serverMutex;
  std::atomic<bool> running{false};
  ControlHttpServer http;
  WebRtcSession session;
  std::unique_ptr<ICaptureSource> capture;
  std::unique_ptr<IInputInjector> injector;
  std::unique_ptr<IVideoEncoder> encoder;
  bool vp8Active = false;
  bool h264Available = false;
  bool vp8Available = false;
  std::string codecPreference = "vp8";
  std::vector<std::string> iceServers;

  std::mutex windowListMutex;
  std::string windowListJson = "[]";
  std::atomic<int32_t> unityPid{0};

  // Capture settings and the encoder's size and rate.
  std::atomic<uint32_t> windowId{0};
  std::atomic<int32_t> fps{0};
  std::atomic<int32_t> width{0};
  std::atomic<int32_t> height{0};
  std::atomic<int32_t> encoderWidth{0};
  std::atomic<int32_t> encoderHeight{0};
  std::atomic<int32_t> baseBitrateKbps{4000};
  std::atomic<int32_t> actualBitrateKbps{0};

  // Frame-path counters.
  std::atomic<int64_t> captureFrames{0};
  std::atomic<int64_t> encodeCalls{0};
  std::atomic<int64_t> encodeFails{0};
  std::atomic<int64_t> nalUnits{0};
  std::atomic<int64_t> encodedBytes{0};
  std::atomic<int64_t> rtpSent{0};
  std::atomic<int64_t> rtpErrors{0};
  std::atomic<int32_t> forcedKeyframes{0};

  // The one-second statistics window, kept by the thread that encodes.
  int64_t statsStartNs = 0;
  int64_t statsBytes = 0;
  int32_t statsFrames = 0;
  int32_t statsKeyframes = 0;
  int32_t statsDrops = 0;
  bool statsStarted = false;

  // Undock and redock handshakes.
  std::atomic<int32_t> pendingUndock{0};
  std::atomic<int32_t> pendingRedock{0};
  std::mutex undockMutex;
  std::atomic<bool> undockDone{false};
  int32_t undockInstanceId = 0;
  uint32_t undockWindow = 0;
  std::atomic<int32_t> undockedInstanceId{0};
  // Counts capture stops asked for, so that a stop ends the handshake waits of a start that holds
  // the capture-control lock instead of waiting up to 11 s behind them.
  std::atomic<uint64_t> captureStopRequests{0};

  // Off-screen mode.
  std::atomic<bool> offscreenActive{false};
  std::string activeWindowType;
  std::mutex activeWindowTypeMutex;
  std::mutex inputMutex;
  std::list<std::string> inputQueue;
  // The page's messages wait for a host that may not poll: the oldest go past this many, with one
  // warning until the host next finds the queue empty.
  static constexpr size_t kInputQueueLimit = 4096;
  bool inputQueueWarned = false;  // inputMutex
  std::atomic<bool> heartbeatSeen{false};
  int64_t lastHeartbeatNs = 0;
  std::mutex heartbeatMutex;
  OffscreenRequest offscreenRequest;
  CompositeRequest compositeRequest;
  ResizeRequest resizeRequest;

  std::atomic<LogCallback> logCallback{nullptr};

  // Taken after serverMutex, in this order: one capture start, stop or off-screen start at a time
  // (server start holds it while it replaces the capture source and the injector); then the encoder,
  // held from the frame path's test of `encoder` to the end of Encode and while it is replaced.
  std::mutex captureControlMutex;
  std::mutex encoderMutex;
  // A leaf held while `capture` is replaced and while the status asks it, so that the status never
  // asks a capture source being destroyed and never waits for a capture start.
  std::mutex captureSourceMutex;
};

}  // namespace vistrel
