// A remote description: parsed, written out again, and the result parsed once more.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "rtc/description.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string sdp(reinterpret_cast<const char*>(data), size);
  try {
    rtc::Description description(sdp, rtc::Description::Type::Offer);
    const std::string generated = description.generateSdp();
    rtc::Description again(generated, rtc::Description::Type::Offer);
    again.generateSdp();
  } catch (const std::invalid_argument&) {
  } catch (const std::logic_error&) {
  }
  return 0;
}
