// The page's ICE server list: read from a request body by a byte scan, written back as JSON.
#pragma once

#include <string>
#include <vector>

namespace vistrel {

// Reported to the page while no list is stored; never used by the session itself.
inline constexpr const char* kDefaultIceServerUrl = "stun:stun.cloudflare.com:3478";

// Every quoted text between the first bracket after "iceServers" (with its quotes) and the next
// closing bracket, in order and as it stands (escapes not decoded). Empty when the member, the
// opening or the closing bracket is missing.
std::vector<std::string> ScanIceServerUrls(const std::string& body);
// {"iceServers":[...]} with each URL as a JSON string.
std::string IceServerListJson(const std::vector<std::string>& urls);
// The URL with any user name and password (the part before an '@' behind the scheme) left out.
std::string IceServerUrlWithoutCredentials(const std::string& url);

}  // namespace vistrel
