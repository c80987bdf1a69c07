// Capture control: where the frames come from (an operating-system window, a docked editor window
// that the host undocks or whose screen region is captured, or the host's pushed frames off screen),
// the undock and redock handshakes, the page's input routing, and the control callbacks of the page.
#include <chrono>
#include <cstdio>
#include <set>
#include <thread>

#include "json_fields.h"
#include "media/monotonic_clock.h"
#include "stream_controller.h"
#include "window_enumeration.h"

namespace vistrel {
namespace {

constexpr int kUndockChecks = 80;
constexpr int kNewWindowAttempts = 30;
constexpr int kRedockChecks = 30;
constexpr int kMinNewWindowSide = 50;
constexpr auto kHandshakeStep = std::chrono::milliseconds(100);
constexpr size_t kHeartbeatBelowBytes = 100;

bool Contains(const std::string& text, const char* needle) {
  return text.find(needle) != std::string::npos;
}

// A plain byte search, as the page writes heartbeats: short, typed "heartbeat", not an answer.
bool IsHeartbeat(const std::string& message) {
  return message.size() < kHeartbeatBelowBytes && Contains(message, "\"heartbeat\"") &&
         Contains(message, "\"type\"") && !Contains(message, "\"heartbeat_ack\"");
}

// The members that the off-screen and composite requests share.
struct RequestedSize {
  int32_t fps;
  int32_t width;
  int32_t height;
  float dpr;
};

RequestedSize ReadRequestedSize(const std::string& body) {
  return {JsonGetInt(body, "fps", 30), JsonGetInt(body, "width", 0), JsonGetInt(body, "height", 0),
          JsonGetFloat(body, "dpr", 0)};
}

// Fills a record mailbox under its mutex, then marks it pending for the host.
template <class Request>
void PostSizedRequest(Request& request, const RequestedSize& size, std::string Request::*text,
                      const std::string& value) {
  {
    std::lock_guard lock(request.mutex);
    request.fps = size.fps;
    request.width = size.width;
    request.height = size.height;
    request.dpr = size.dpr;
    request.*text = value;
  }
  request.pending = true;
}

}  // namespace

bool StreamController::CaptureStopRequestedSince(uint64_t stopsSeen) const {
  return captureStopRequests != stopsSeen;
}

uint32_t StreamController::AwaitUndockedWindow(int32_t instanceId, uint64_t stopsSeen) {
  std::set<uint32_t> before;
  for (const WindowInfo& window : EnumerateWindows(static_cast<uint32_t>(unityPid.load()))) {
    before.insert(window.id);
  }
  std::fprintf(stderr, "[VSL] Requesting undock for Unity InstanceID=%d (windows before: %zu)\n",
               instanceId, before.size());
  undockDone = false;
  {
    std::lock_guard lock(undockMutex);
    undockWindow = 0;
  }
  pendingUndock.exchange(instanceId);
  std::fprintf(stderr, "[VSL] Posted undock request, waiting for C# main thread...\n");

  for (int i = 0; i < kUndockChecks && !undockDone; ++i) {
    if (CaptureStopRequestedSince(stopsSeen)) return 0;
    std::this_thread::sleep_for(kHandshakeStep);
    if (i % 10 == 0 && i != 0) {
      std::fprintf(stderr, "[VSL] Still waiting for undock completion... (%d/80)\n", i);
    }
  }
  if (undockDone) {
    std::lock_guard lock(undockMutex);
    if (undockWindow != 0) return undockWindow;
  }

  for (int attempt = 0; attempt < kNewWindowAttempts; ++attempt) {
    if (CaptureStopRequestedSince(stopsSeen)) return 0;
    std::this_thread::sleep_for(kHandshakeStep);
    for (const WindowInfo& window : EnumerateWindows(static_cast<uint32_t>(unityPid.load()))) {
      if (window.w < kMinNewWindowSide || window.h < kMinNewWindowSide) continue;
      if (before.count(window.id) != 0) continue;
      std::fprintf(stderr, "[VSL] Detected new OS window 0x%x '%s' after undock (attempt %d)\n",
                   window.id, window.title.c_str(), attempt + 1);
      if (window.id != 0) return window.id;
      break;
    }
  }
  std::fprintf(stderr,
               "[VSL] Undock failed/timed out for InstanceID=%d, falling back to region capture\n",
               instanceId);
  return 0;
}

bool StreamController::StartCapture(uint32_t requestedWindow, int32_t requestedFps,
                                    int32_t requestedWidth, int32_t requestedHeight) {
  // Counted before the lock is taken, so that a stop waiting for it ends the handshake's waits.
  const uint64_t stopsSeen = captureStopRequests;
  std::lock_guard captureControl(captureControlMutex);
  if (!capture) return false;
  if (capture->IsCapturing()) capture->StopCapture();

  TakeCaptureRequest(requestedWindow, requestedFps, requestedWidth, requestedHeight);
  undockedInstanceId = 0;

  uint32_t target = requestedWindow;
  if (requestedWindow >= kVirtualWindowIdBase) {
    const auto instanceId = static_cast<int32_t>(requestedWindow - kVirtualWindowIdBase);
    const uint32_t undocked = AwaitUndockedWindow(instanceId, stopsSeen);
    if (CaptureStopRequestedSince(stopsSeen)) {
      std::fprintf(stderr, "[VSL] Undock wait for InstanceID=%d ended by a capture stop\n",
                   instanceId);
      return false;
    }
    if (undocked != 0) {
      std::fprintf(stderr, "[VSL] Undocked InstanceID=%d -> OS window 0x%x\n", instanceId,
                   undocked);
      undockedInstanceId = instanceId;
      target = undocked;
    }
  }
  const bool regionTarget = target >= kVirtualWindowIdBase;

  if (injector) {
    if (!regionTarget) {
      injector->SetTargetWindow(target);
    } else if (const ScreenRegion region = FindVirtualWindowRegion(target);
               region.width > 0 && region.height > 0) {
      injector->SetTargetRegion(region.x, region.y, region.width, region.height, unityPid);
    }
  }

  ResetSendCounters();
  capture->SetAudioCallback(
      [this](const ICaptureSource::AudioData& audio) { OnCapturedAudio(audio); });
  session.videoCodec = vp8Active ? 1 : 0;
  {
    std::lock_guard encoderLock(encoderMutex);
    SetEncoderFrameCallback();
  }

  auto onFrame = [this](const ICaptureSource::FrameData& frame) { OnCapturedFrame(frame); };
  if (!regionTarget) return capture->StartCapture(target, fps, width, height, onFrame);

  const ScreenRegion region = FindVirtualWindowRegion(requestedWindow);
  if (region.width < 1 || region.height < 1) {
    std::fprintf(stderr, "[VSL] No region found for virtual window 0x%x\n", requestedWindow);
    return false;
  }
  std::fprintf(stderr, "[VSL] Starting region capture for virtual window 0x%x: (%d,%d %dx%d)\n",
               requestedWindow, region.x, region.y, region.width, region.height);
  return capture->StartRegionCapture(region, fps, width, height, onFrame);
}

void StreamController::StopCapture() {
  ++captureStopRequests;
  std::lock_guard captureControl(captureControlMutex);
  if (offscreenActive.exchange(false)) {
    {
      std::lock_guard lock(activeWindowTypeMutex);
      activeWindowType.clear();
    }
    session.SetInputCallback([this](const std::string& message) { InjectInput(message); });
    {
      std::lock_guard lock(inputMutex);
      inputQueue.clear();
    }
    heartbeatSeen = false;
    std::fprintf(stderr, "[VSL] Offscreen capture stopped\n");
  }
  if (capture && capture->IsCapturing()) capture->StopCapture();

  if (const int32_t instanceId = undockedInstanceId.exchange(0); instanceId != 0) {
    std::fprintf(stderr, "[VSL] Requesting redock for Unity InstanceID=%d\n", instanceId);
    pendingRedock.exchange(instanceId);
    for (int i = 0; i < kRedockChecks; ++i) {
      std::this_thread::sleep_for(kHandshakeStep);
      if (pendingRedock == 0) {
        std::fprintf(stderr, "[VSL] Redock acknowledged by C# after %d ms\n", (i + 1) * 100);
        break;
      }
    }
    if (pendingRedock != 0) {
      std::fprintf(stderr, "[VSL] Redock request timed out (C# may not have polled yet)\n");
      pendingRedock.exchange(0);
    }
  }
  windowId = 0;
  fps = 0;
}

bool StreamController::StartOffscreenCapture(int32_t requestedFps, int32_t requestedWidth,
                                             int32_t requestedHeight) {
  std::lock_guard captureControl(captureControlMutex);
  if (capture && capture->IsCapturing()) capture->StopCapture();
  TakeCaptureRequest(0xFFFFFFFF, requestedFps, requestedWidth, requestedHeight);
  offscreenActive.exchange(true);

  const bool wasSet = heartbeatSeen;
  const float staleAge = wasSet ? GetSecondsSinceLastHeartbeat() : -1.0f;
  {
    std::lock_guard lock(heartbeatMutex);
    heartbeatSeen = false;
    std::fprintf(stderr,
                 "[VSL] StartOffscreenCapture: reset heartbeat (wasSet=%d staleAge=%.1fs "
                 "dcActive=%d)\n",
                 wasSet ? 1 : 0, staleAge, session.IsConnected() ? 1 : 0);
  }
  ResetSendCounters();
  session.SetInputCallback(
      [this](const std::string& message) { OnOffscreenDataChannelMessage(message); });
  session.videoCodec = vp8Active ? 1 : 0;
  {
    std::lock_guard encoderLock(encoderMutex);
    SetEncoderFrameCallback();
  }
  std::fprintf(stderr, "[VSL] Offscreen capture started: %dx%d @%dfps\n", requestedWidth,
               requestedHeight, requestedFps);
  return true;
}

void StreamController::TakeCaptureRequest(uint32_t requestedWindow, int32_t requestedFps,
                                          int32_t requestedWidth, int32_t requestedHeight) {
  windowId = requestedWindow;
  fps = requestedFps;
  width = requestedWidth;
  height = requestedHeight;
  captureFrames = 0;
  encoderWidth = 0;
  encoderHeight = 0;
}

void StreamController::ResetSendCounters() {
  nalUnits = 0;
  encodedBytes = 0;
  rtpSent = 0;
  rtpErrors = 0;
  encodeCalls = 0;
  encodeFails = 0;
  statsStarted = false;
}

void StreamController::InjectInput(const std::string& message) {
  if (injector) injector->InjectEvent(message);
}

void StreamController::OnOffscreenDataChannelMessage(const std::string& message) {
  if (IsHeartbeat(message)) {
    {
      std::lock_guard lock(heartbeatMutex);
      lastHeartbeatNs = MonotonicNanos();
      heartbeatSeen = true;
    }
    session.SendDataChannelMessage("{\"type\":\"heartbeat_ack\"}");
  }
  QueueInputForHost(message);
}

std::string StreamController::StartOffscreenStream(const std::string& body) {
  const RequestedSize size = ReadRequestedSize(body);
  std::string windowType = JsonGetString(body, "windowType");
  if (windowType.empty()) windowType = "UnityEditor.GameView";
  Log(0, "[VSL-Core] startOffscreenStream: windowType=%s fps=%d w=%d h=%d dpr=%.2f",
      windowType.c_str(), size.fps, size.width, size.height, size.dpr);
  StartOffscreenCapture(size.fps, size.width, size.height);
  PostSizedRequest(offscreenRequest, size, &OffscreenRequest::windowType, windowType);
  SetActiveWindowType(windowType);
  char reply[512];
  std::snprintf(reply, sizeof reply,
                "{\"status\":\"offscreen\",\"windowType\":\"%s\",\"fps\":%d,\"width\":%d,"
                "\"height\":%d}",
                windowType.c_str(), size.fps, size.width, size.height);
  return reply;
}

std::string StreamController::HandleCompositeRequest(const std::string& body, const char* label) {
  const RequestedSize size = ReadRequestedSize(body);
  Log(0, "[VSL-Core] %s: fps=%d w=%d h=%d dpr=%.2f bytes=%zu", label, size.fps, size.width,
      size.height, size.dpr, body.size());
  StartOffscreenCapture(size.fps, size.width, size.height);
  PostSizedRequest(compositeRequest, size, &CompositeRequest::body, body);
  SetActiveWindowType("__composite__");
  char reply[256];
  std::snprintf(reply, sizeof reply,
                "{\"status\":\"composite\",\"fps\":%d,\"width\":%d,\"height\":%d}", size.fps,
                size.width, size.height);
  return reply;
}

void StreamController::SetActiveWindowType(const std::string& windowType) {
  std::lock_guard lock(activeWindowTypeMutex);
  activeWindowType = windowType;
}

std::string StreamController::RequestResize(const std::string& body) {
  const int32_t requestedWidth = JsonGetInt(body, "width", 0);
  const int32_t requestedHeight = JsonGetInt(body, "height", 0);
  const float dpr = JsonGetFloat(body, "dpr", 0);
  if (requestedWidth < 1 || requestedHeight < 1) {
    return "{\"error\":\"width and height must be > 0\"}";
  }
  {
    std::lock_guard lock(resizeRequest.mutex);
    resizeRequest.dpr = dpr;
    resizeRequest.width = requestedWidth;
    resizeRequest.height = requestedHeight;
    resizeRequest.pending = true;
    forcedKeyframes = 3;
  }
  char reply[128];
  std::snprintf(reply, sizeof reply, "{\"status\":\"ok\",\"width\":%d,\"height\":%d}",
                requestedWidth, requestedHeight);
  return reply;
}

void StreamController::AddCaptureControlCallbacks(ServerCallbacks& callbacks) {
  callbacks.startStream = [this](const std::string& body) -> std::string {
    const int32_t requestedWindow = JsonGetInt(body, "windowId", 0);
    const int32_t requestedFps = JsonGetInt(body, "fps", 30);
    const int32_t requestedWidth = JsonGetInt(body, "width", 1280);
    const int32_t requestedHeight = JsonGetInt(body, "height", 720);
    if (requestedWindow == 0) return "{\"error\":\"windowId is required\"}";
    if (!StartCapture(static_cast<uint32_t>(requestedWindow), requestedFps, requestedWidth,
                      requestedHeight)) {
      return "{\"error\":\"failed to start capture\"}";
    }
    char reply[256];
    std::snprintf(
        reply, sizeof reply,
        "{\"status\":\"capturing\",\"windowId\":%d,\"fps\":%d,\"width\":%d,\"height\":%d}",
        requestedWindow, requestedFps, requestedWidth, requestedHeight);
    return reply;
  };
  callbacks.stopStream = [this] {
    StopCapture();
    return std::string("{\"status\":\"stopped\"}");
  };
  callbacks.startOffscreenStream = [this](const std::string& body) {
    return StartOffscreenStream(body);
  };
  callbacks.startCompositeStream = [this](const std::string& body) {
    return HandleCompositeRequest(body, "startCompositeStream");
  };
  callbacks.updateCompositeStream = [this](const std::string& body) {
    return HandleCompositeRequest(body, "updateCompositeStream");
  };
  callbacks.resizeStream = [this](const std::string& body) { return RequestResize(body); };
  callbacks.handleInput = [this](const std::string& body) { InjectInput(body); };
}

}  // namespace vistrel
