#include "frame_reader.h"

#include <cstring>

#include "wire.h"

namespace cordane {

bool FrameReader::Fill(size_t count) {
  if (start == end) start = end = 0;
  if (start + count > kBufferBytes) {
    std::memmove(buffer.get(), buffer.get() + start, end - start);
    end -= start;
    start = 0;
  }
  while (end - start < count) {
    const int received = recv(socket, buffer.get() + end, static_cast<int>(kBufferBytes - end), 0);
    if (received <= 0) return false;
    end += static_cast<size_t>(received);
  }
  return true;
}

bool FrameReader::Next(uint64_t limit, std::string_view* payload) {
  large.reset();
  if (!Fill(kFrameHeaderBytes)) return false;
  const uint64_t length =
      DecodeFrameLength(reinterpret_cast<const unsigned char*>(buffer.get() + start));
  if (length == 0 || length > limit) return false;
  start += kFrameHeaderBytes;
  if (length <= kBufferBytes - kFrameHeaderBytes) {
    if (!Fill(length)) return false;
    *payload = std::string_view(buffer.get() + start, length);
    start += length;
    return true;
  }
  // Sized to the announced length at once, but left unfilled: pages are taken as bytes arrive. What
  // is buffered is less than the buffer, so all of it belongs to this payload.
  large = std::make_unique_for_overwrite<char[]>(length);
  const size_t buffered = end - start;
  std::memcpy(large.get(), buffer.get() + start, buffered);
  start = end = 0;
  if (!RecvAll(socket, large.get() + buffered, length - buffered)) return false;
  *payload = std::string_view(large.get(), length);
  return true;
}

}  // namespace cordane
