// The pipe's byte stream cut into messages, in reads of sizes the input chooses: the messages must be
// the stream's lines, each without one carriage return before its line feed, empty ones skipped,
// whatever the cuts.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "line_framer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte seeds the read sizes; the rest is the stream.
  unsigned cut = data[0];
  const std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::vector<std::string> expected;
  for (size_t start = 0, end; (end = stream.find('\n', start)) != std::string_view::npos;
       start = end + 1) {
    std::string_view line = stream.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) expected.emplace_back(line);
  }

  std::vector<std::string> got;
  tessock::LineFramer framer;
  for (size_t offset = 0; offset < stream.size();) {
    const size_t count = std::min<size_t>(stream.size() - offset, 1 + cut % 17);
    cut = cut * 31 + 7;
    framer.Feed(stream.data() + offset, count,
                [&](std::string message) { got.push_back(std::move(message)); });
    offset += count;
  }
  if (got != expected) std::abort();
  return 0;
}
