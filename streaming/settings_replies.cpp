#include "settings_replies.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace vistrel {
namespace {

const char* Bool(bool value) { return value ? "true" : "false"; }

}  // namespace

std::string StreamStatusJson(const StreamStatus& status) {
  char reply[512];
  std::snprintf(reply, sizeof reply,
                "{\"capturing\":%s,\"mode\":\"%s\",\"windowId\":%d,\"fps\":%d,\"width\":%d,"
                "\"height\":%d,\"frameCount\":%" PRId64 "}",
                Bool(status.capturing), status.offscreen ? "offscreen" : "os_capture",
                static_cast<int32_t>(status.windowId), status.fps, status.width, status.height,
                status.frameCount);
  return reply;
}

std::string EncoderDiagnosticsJson(const EncoderDiagnostics& d) {
  char reply[1024];
  std::snprintf(reply, sizeof reply,
                "{\"encoderInitialized\":%s,\"encoderSize\":\"%dx%d\",\"captureSize\":\"%dx%d\","
                "\"baseBitrateKbps\":%d,\"actualBitrateKbps\":%d,\"captureFrames\":%" PRId64
                ",\"encodeCalls\":%" PRId64 ",\"encodeFails\":%" PRId64 ",\"nalUnits\":%" PRId64
                ",\"encodedBytes\":%" PRId64 ",\"rtpSent\":%" PRId64 ",\"rtpErrors\":%" PRId64
                ",\"webrtcActive\":%s,\"capturing\":%s}",
                Bool(d.encoderInitialized), d.encoderWidth, d.encoderHeight, d.captureWidth,
                d.captureHeight, d.baseBitrateKbps, d.actualBitrateKbps, d.captureFrames,
                d.encodeCalls, d.encodeFails, d.nalUnits, d.encodedBytes, d.rtpSent, d.rtpErrors,
                Bool(d.webrtcActive), Bool(d.capturing));
  return reply;
}

std::string CodecStateJson(const CodecState& state) {
  char reply[256];
  std::snprintf(reply, sizeof reply,
                "{\"preferred\":\"%s\",\"active\":\"%s\",\"h264Available\":%s,\"vp8Available\":%s}",
                state.preferred.c_str(), state.vp8Active ? "vp8" : "h264",
                Bool(state.h264Available), Bool(state.vp8Available));
  return reply;
}

int32_t CopyWholeText(const std::string& text, char* buffer, int32_t capacity, int32_t* length) {
  const auto size = static_cast<int32_t>(text.size());
  if (length != nullptr) *length = size;
  if (buffer == nullptr || capacity < size) return 0;
  std::memcpy(buffer, text.data(), text.size());
  return 1;
}

}  // namespace vistrel
