/*
 * Splits an optional port off a host text, then compares what is left with three fixed names.
 */
#include "loopback_host.h"

#include <algorithm>
#include <cctype>

namespace vistrel {
namespace {

bool IsPort(std::string_view digits) {
  return !digits.empty() && digits.size() <= 5 &&
         std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters of b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

bool IsLoopbackHost(std::string_view host) {
  // The port follows the last colon, which for [::1] stands behind the closing bracket.
  std::string_view name = host;
  const size_t colon = host.rfind(':');
  // In [::1] the last colon has a bracket behind it, so the whole text is the name; in [::1]:80 it
  // starts the port. A bare colon at the end, as in localhost:, leaves an empty port and is
  // refused.
  if (colon != std::string_view::npos && host.find(']', colon) == std::string_view::npos) {
    if (!IsPort(host.substr(colon + 1))) return false;
    name = host.substr(0, colon);
  }
  return name == "127.0.0.1" || name == "[::1]" || EqualsIgnoringCase(name, "localhost");
}

}  // namespace vistrel
