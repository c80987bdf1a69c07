/*
 * Finds a URL list in a request body by searching for brackets and quotes, writes such a list as
 * JSON, and strips the credentials from a single URL. The three functions share no state and do
 * not call one another.
 */
#include "ice_servers.h"

#include <cctype>

#include "json_escape.h"

namespace vistrel {

std::vector<std::string> ScanIceServerUrls(const std::string& body) {
  std::vector<std::string> urls;
  const size_t member = body.find("\"iceServers\"");
  if (member == std::string::npos) return urls;
  const size_t open = body.find('[', member);
  if (open == std::string::npos) return urls;
  const size_t close = body.find(']', open);
  if (close == std::string::npos) return urls;
  size_t at = open + 1;
  while (at < close) {
    const size_t first = body.find('"', at);
    if (first == std::string::npos || first >= close || first + 1 >= close) break;
    const size_t second = body.find('"', first + 1);
    if (second == std::string::npos || second >= close) break;
    urls.push_back(body.substr(first + 1, second - first - 1));
    // Going on behind the closing quote keeps it from being taken for the next opening one.
    at = second + 1;
  }
  return urls;
}

std::string IceServerListJson(const std::vector<std::string>& urls) {
  std::string json = "{\"iceServers\":[";
  for (size_t i = 0; i < urls.size(); ++i) {
    if (i > 0) json += ',';
    json += '"' + EscapeSdpText(urls[i]) + '"';
  }
  return json + "]}";
}

std::string IceServerUrlWithoutCredentials(const std::string& url) {
  size_t hostStart = 0;
  const size_t colon = url.find(':');
  if (colon != std::string::npos && colon > 0) {
    bool scheme = true;
    for (size_t i = 0; i < colon; ++i)
      scheme = scheme && std::isalpha(static_cast<unsigned char>(url[i]));
    if (scheme) {
      hostStart = colon + 1;
      while (hostStart < url.size() && url[hostStart] == '/') ++hostStart;
    }
  }
  // The last '@' counts, so one inside a password goes too: for turn:user:p@w@host:3478 hostStart
  // is 5 and the result is turn:host:3478.
  const size_t at = url.rfind('@');
  if (at == std::string::npos || at < hostStart) return url;
  return url.substr(0, hostStart) + url.substr(at + 1);
}

}  // namespace vistrel
