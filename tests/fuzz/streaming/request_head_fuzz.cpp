// The head scanner over any bytes: what it reports must lie within what it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "request_head.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  vistrel::RequestHead head;
  const vistrel::HeadLimits limits{1024, 16};
  if (vistrel::ScanRequestHead(bytes, limits, head) == vistrel::HeadStatus::Complete) {
    if (head.size > bytes.size() || head.size > limits.maxBytes) std::abort();
    if (head.headerCount > limits.maxHeaders) std::abort();
  }
  return 0;
}
