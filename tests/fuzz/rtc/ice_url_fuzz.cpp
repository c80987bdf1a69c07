// An ICE server URL as a page posts it (stun:, turn:, turns: with credentials and transport).
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "rtc/configuration.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    rtc::IceServer server(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const std::invalid_argument&) {
  } catch (const std::logic_error&) {
  }
  return 0;
}
