// A compound RTCP packet as the peer's SRTCP unprotects to.
#include <cstddef>
#include <cstdint>

#include "rtcp.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rtc::impl::ParseRtcp(reinterpret_cast<const std::byte*>(data), size);
  return 0;
}
