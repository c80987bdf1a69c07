// The replies of the stream settings and diagnostics, filled from printf-style templates into
// fixed-size buffers (512, 1024 and 256 bytes, each larger than its longest possible reply).
#pragma once

#include <cstdint>
#include <string>

namespace vistrel {

struct StreamStatus {
  bool capturing;
  bool offscreen;
  uint32_t windowId;  // printed as a signed 32-bit number: off-screen mode shows -1
  int32_t fps;
  int32_t width;
  int32_t height;
  int64_t frameCount;
};

struct EncoderDiagnostics {
  bool encoderInitialized;
  int32_t encoderWidth;
  int32_t encoderHeight;
  int32_t captureWidth;
  int32_t captureHeight;
  int32_t baseBitrateKbps;
  int32_t actualBitrateKbps;
  int64_t captureFrames;
  int64_t encodeCalls;
  int64_t encodeFails;
  int64_t nalUnits;
  int64_t encodedBytes;
  int64_t rtpSent;
  int64_t rtpErrors;
  bool webrtcActive;
  bool capturing;
};

struct CodecState {
  std::string preferred;  // "vp8" or "h264"
  bool vp8Active;
  bool h264Available;
  bool vp8Available;
};

std::string StreamStatusJson(const StreamStatus& status);
std::string EncoderDiagnosticsJson(const EncoderDiagnostics& diagnostics);
std::string CodecStateJson(const CodecState& state);

// The measured-text contract of the status export: the length (no terminator) is reported when
// asked for; the bytes are copied, without terminator, only when they fit whole. Returns 1 when
// copied, else 0 with the buffer untouched.
int32_t CopyWholeText(const std::string& text, char* buffer, int32_t capacity, int32_t* length);

}  // namespace vistrel
