// A trickled remote candidate line and what is read back from it.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "rtc/candidate.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    rtc::Candidate candidate(std::string(reinterpret_cast<const char*>(data), size), "0");
    static_cast<void>(std::string(candidate));
    candidate.address();
    candidate.port();
    candidate.priority();
  } catch (const std::invalid_argument&) {
  } catch (const std::logic_error&) {
  }
  return 0;
}
