// The ICE server list: the byte scan of a posted body, the list JSON, and the logged URL.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ice_servers.h"

namespace vistrel {
namespace {

using Urls = std::vector<std::string>;

struct ScanCase {
  const char* body;
  Urls urls;
};

TEST(IceServers, ByteScanOfTheBody) {
  const ScanCase cases[] = {
      {R"({"iceServers":["stun:a.example:3478","turn:u:p@b.example:3478"]})",
       {"stun:a.example:3478", "turn:u:p@b.example:3478"}},
      {R"({"iceServers" :  [  "stun:a.example"  ,  "x" ] })", {"stun:a.example", "x"}},
      {R"({"iceServers":[{"urls":"stun:a.example"}]})", {"urls", "stun:a.example"}},
      {R"({"iceServers":["", 12, "b"]})", {"", "b"}},
      {R"({"iceServers":["stun:a]b"]})", {}},  // the bracket inside the URL ends the array there
      {R"({"iceServers":["x\"y"]})", {"x\\"}},
      {R"({"iceServers":["unterminated]})", {}},
      {R"({"iceServers":["a","]})", {"a"}},
      {R"({"iceServers":"])", {}},
      {R"({"iceServers":[})", {}},
      {R"({"servers":["stun:a"]})", {}},
      {R"({"iceServers":[]})", {}},
      {"{}", {}},
      {"", {}},
      {R"(["before"] "iceServers" ["after"])", {"after"}},
  };
  for (const ScanCase& c : cases) EXPECT_EQ(ScanIceServerUrls(c.body), c.urls) << c.body;
}

TEST(IceServers, ListJsonIsValidForAnyStoredEntry) {
  const struct {
    Urls urls;
    const char* json;
  } cases[] = {
      {{}, R"({"iceServers":[]})"},
      {{"stun:a:3478"}, R"({"iceServers":["stun:a:3478"]})"},
      {{"a", "", "b"}, R"({"iceServers":["a","","b"]})"},
      {{"x\\"}, R"({"iceServers":["x\\"]})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IceServerListJson(c.urls), c.json);
    EXPECT_EQ(nlohmann::json::parse(c.json).at("iceServers").get<Urls>(), c.urls);
  }
  EXPECT_EQ(std::string(kDefaultIceServerUrl).rfind("stun:", 0), 0u);
  EXPECT_TRUE(std::string(kDefaultIceServerUrl).ends_with(":3478"));
}

TEST(IceServers, LoggedUrlLeavesOutTheCredentials) {
  const std::pair<const char*, const char*> cases[] = {
      {"stun:a.example:3478", "stun:a.example:3478"},
      {"turn:alice:secret@b.example:3478?transport=tcp", "turn:b.example:3478?transport=tcp"},
      {"turns://alice:secret@b.example", "turns://b.example"},
      {"a.example:3478", "a.example:3478"},
      {"alice:s%40cret@b.example", "alice:b.example"},
  };
  for (const auto& [url, logged] : cases) EXPECT_EQ(IceServerUrlWithoutCredentials(url), logged);
}

}  // namespace
}  // namespace vistrel
