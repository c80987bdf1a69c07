// The stream settings and diagnostics: codec preference, ICE servers, audio switch, stream status,
// codec state and encoder diagnostics.
#include <cstdio>

#include "ice_servers.h"
#include "json_fields.h"
#include "settings_replies.h"
#include "stream_controller.h"

namespace vistrel {

void StreamController::AddSettingsCallbacks(ServerCallbacks& callbacks) {
  callbacks.getStreamStatus = [this] { return GetStreamStatusJson(); };
  callbacks.getEncoderDebug = [this] { return GetEncoderDebugJson(); };
  callbacks.setAudio = [this](const std::string& body) { return SetAudioEnabled(body); };
  callbacks.setIceServers = [this](const std::string& body) { return SetIceServers(body); };
  callbacks.getIceServers = [this] { return GetIceServersJson(); };
  callbacks.setCodec = [this](const std::string& body) { return SetCodecPreference(body); };
  callbacks.getCodec = [this] { return GetCodecJson(); };
}

bool StreamController::CaptureIsCapturing() {
  std::lock_guard source(captureSourceMutex);
  return capture && capture->IsCapturing();
}

std::string StreamController::GetStreamStatusJson() {
  const bool offscreen = offscreenActive;
  return StreamStatusJson(
      {CaptureIsCapturing() || offscreen, offscreen, windowId, fps, width, height, captureFrames});
}

int32_t StreamController::GetStreamStatusJson(char* buffer, int32_t capacity, int32_t* length) {
  return CopyWholeText(GetStreamStatusJson(), buffer, capacity, length);
}

std::string StreamController::GetEncoderDebugJson() {
  bool initialized;
  {
    std::lock_guard encoderLock(encoderMutex);
    initialized = encoder && encoder->IsInitialized();
  }
  return EncoderDiagnosticsJson({initialized, encoderWidth, encoderHeight, width, height,
                                 baseBitrateKbps, actualBitrateKbps, captureFrames, encodeCalls,
                                 encodeFails, nalUnits, encodedBytes, rtpSent, rtpErrors,
                                 session.IsConnected(), CaptureIsCapturing()});
}

std::string StreamController::SetAudioEnabled(const std::string& body) {
  const bool on = body.find("true") != std::string::npos;
  session.audioEnabled = on;
  std::fprintf(stderr, "[VSL] Audio %s\n", on ? "enabled" : "muted");
  return on ? "{\"audio\":\"enabled\"}" : "{\"audio\":\"muted\"}";
}

std::string StreamController::SetIceServers(const std::string& body) {
  const std::vector<std::string> urls = ScanIceServerUrls(body);
  {
    std::lock_guard lock(session.sessionMutex);
    iceServers = urls;
    session.iceServers = urls;
  }
  std::fprintf(stderr, "[VSL] ICE servers updated: %zu server(s)\n", urls.size());
  return IceServerListJson(urls);
}

std::string StreamController::GetIceServersJson() {
  std::vector<std::string> urls;
  {
    std::lock_guard lock(session.sessionMutex);
    urls = iceServers;
  }
  if (urls.empty()) urls.push_back(kDefaultIceServerUrl);
  return IceServerListJson(urls);
}

std::string StreamController::SetCodecPreference(const std::string& body) {
  const std::string codec = JsonGetString(body, "codec");
  std::lock_guard encoderLock(encoderMutex);
  if (codec == "h264" || codec == "vp8") {
    codecPreference = codec;
    SelectCodec();
    std::fprintf(stderr, "[VSL] Codec preference set to: %s, using: %s\n", codecPreference.c_str(),
                 vp8Active ? "VP8" : "H264");
  }
  return CodecJsonLocked();
}

std::string StreamController::GetCodecJson() {
  std::lock_guard encoderLock(encoderMutex);
  return CodecJsonLocked();
}

std::string StreamController::CodecJsonLocked() {
  return CodecStateJson({codecPreference, vp8Active, h264Available, vp8Available});
}

}  // namespace vistrel
