// The data-channel open message a peer sends; a decoded request encodes and decodes to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "data_channel_core.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto* bytes = reinterpret_cast<const std::byte*>(data);
  const rtc::binary message(bytes, bytes + size);
  if (auto request = rtc::impl::DecodeOpenRequest(message)) {
    auto again = rtc::impl::DecodeOpenRequest(rtc::impl::EncodeOpenRequest(*request));
    if (!again || again->label != request->label || again->protocol != request->protocol) {
      std::abort();
    }
  }
  return 0;
}
