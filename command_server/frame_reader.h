// The reader's side of the frames of one connection. Small frames are taken from a buffer that each
// receive fills as far as the bytes at hand allow, so that a header and its payload that arrived
// together cost one receive, and their payload is read where it lies; a frame too large for the
// buffer gets a fresh buffer of its announced length, filled by receives of exactly the bytes missing.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "winapi/winsock.h"

namespace cordane {

class FrameReader {
 public:
  explicit FrameReader(SOCKET socket) : socket(socket) {}
  FrameReader(const FrameReader&) = delete;
  FrameReader& operator=(const FrameReader&) = delete;

  // The next frame's payload, valid until the next call; false when the connection ends, or the
  // frame announces 0 bytes or more than limit (its payload is then not waited for).
  bool Next(uint64_t limit, std::string_view* payload);

 private:
  // Until at least count bytes are buffered, moving them to the front first when they would not fit.
  bool Fill(size_t count);

  // Small, as each of thousands of idle clients keeps one: enough for the usual command.
  static constexpr size_t kBufferBytes = 1024;
  SOCKET socket;
  std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kBufferBytes);
  size_t start = 0;  // the bytes buffered and not yet handed out are [start, end)
  size_t end = 0;
  std::unique_ptr<char[]> large;  // the payload of the last frame that did not fit the buffer
};

}  // namespace cordane
