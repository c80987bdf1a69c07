#include "stream_controller.h"

#include <cstdarg>
#include <cstdio>

#include "codec_selection.h"
#include "media/media_factories.h"

namespace vistrel {

StreamController& StreamController::Instance() {
  // At unload everything is stopped; the object itself is freed only when no listener left behind
  // by a stop can still reach it through a control callback (the library then stays loaded).
  static struct Holder {
    StreamController* controller = new StreamController;
    ~Holder() {
      controller->StopEverything();
      if (!ControlHttpServer::LeftListenersRunning()) delete controller;
    }
  } holder;
  return *holder.controller;
}

StreamController::~StreamController() { StopEverything(); }

// Whatever the host left running: the HTTP server first, so that no control callback runs any more,
// then the capture threads, then what they fed. Nothing is posted to the host and nothing is logged.
void StreamController::StopEverything() {
  http.Stop();
  {
    std::lock_guard captureControl(captureControlMutex);
    std::unique_ptr<ICaptureSource> stopping;
    {
      std::lock_guard source(captureSourceMutex);
      stopping.swap(capture);
    }
  }
  CloseSession();
  std::lock_guard encoderLock(encoderMutex);
  encoder.reset();
  injector.reset();
}

void StreamController::Log(int32_t level, const char* format, ...) {
  char line[1024];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  if (LogCallback callback = logCallback.load()) {
    callback(level, line);
  } else {
    std::fprintf(stderr, "%s\n", line);
  }
}

bool StreamController::IsRunning() const { return running && http.IsRunning(); }

int32_t StreamController::BoundPort() const { return running ? http.Port() : 0; }

void StreamController::SetLogCallback(LogCallback callback) {
  logCallback.exchange(callback);
  if (callback != nullptr) Log(0, "[VSL-Core] Log callback registered");
}

void StreamController::SetUnityPid(int32_t pid) {
  unityPid = pid;
  std::fprintf(stderr, "[VSL] Unity PID set to %d\n", pid);
}

int32_t StreamController::StartServer(int32_t port) {
  std::lock_guard server(serverMutex);
  if (running) {
    if (http.IsRunning()) return http.Port();
    std::fprintf(stderr, "[VSL] HTTP server died unexpectedly, restarting...\n");
    running = false;
  }

  // Assigning an owning pointer puts the new object in place before the old one is destroyed; a
  // replaced capture source stops its threads as it goes.
  {
    std::lock_guard captureControl(captureControlMutex);
    std::unique_ptr<ICaptureSource> replaced = CreateWinCapture();
    {
      std::lock_guard source(captureSourceMutex);
      capture.swap(replaced);
    }
    replaced.reset();
    injector = CreateWinInputInjector();
  }
  {
    std::lock_guard encoderLock(encoderMutex);
    encoder = CreateWinVideoEncoder();
    vp8Active = false;
    h264Available = false;
    vp8Available = false;

    if (encoder) {
      h264Available = encoder->Initialize(320, 240, 15, 1000);
      encoder->Shutdown();
      std::fputs(h264Available ? "[VSL] H.264 HW encoder available\n"
                               : "[VSL] H.264 HW encoder unavailable\n",
                 stderr);
    }
    if (CreateVp8SoftwareEncoder()) {
      vp8Available = true;
      std::fprintf(stderr, "[VSL] VP8 software encoder available\n");
    }
    SelectCodec();
  }

  const ServerCallbacks callbacks = BuildServerCallbacks();
  PrepareSessionForStart();
  const int32_t bound = http.Start(port, callbacks);
  if (bound > 0) {
    running = true;
    std::fprintf(stderr, "[VSL] Server started on port %d\n", bound);
  }
  return bound;
}

void StreamController::SelectCodec() {
  const CodecChoice choice = ChooseCodec(codecPreference, vp8Available, h264Available);
  std::fputs(choice.line.c_str(), stderr);
  vp8Active = choice.codec == VideoCodec::Vp8;
  std::unique_ptr<IVideoEncoder> chosen;
  if (choice.codec == VideoCodec::Vp8) chosen = CreateVp8SoftwareEncoder();
  if (choice.codec == VideoCodec::H264) chosen = CreateWinVideoEncoder();
  encoder = std::move(chosen);  // the previous encoder goes once its successor is in place
  SetEncoderFrameCallback();
  encoderWidth = 0;
}

void StreamController::SetEncoderFrameCallback() {
  if (!encoder) return;
  auto onEncoded = [this](const EncodedFrame& frame) { OnEncodedFrame(frame); };
  if (vp8Active) {
    SetVp8EncoderFrameCallback(encoder.get(), onEncoded);
  } else {
    SetWinVideoEncoderFrameCallback(encoder.get(), onEncoded);
  }
}

ServerCallbacks StreamController::BuildServerCallbacks() {
  ServerCallbacks callbacks;
  AddWindowListCallbacks(callbacks);
  AddCaptureControlCallbacks(callbacks);
  AddSettingsCallbacks(callbacks);
  AddSignalingCallbacks(callbacks);
  return callbacks;
}

void StreamController::StopServer() {
  std::lock_guard server(serverMutex);
  if (!running) return;
  running = false;
  StopCapture();
  {
    std::lock_guard encoderLock(encoderMutex);
    if (encoder) encoder->Shutdown();
  }
  CloseSession();
  http.Stop();
  captureFrames = 0;
  std::fprintf(stderr, "[VSL] Server stopped\n");
}

}  // namespace vistrel
