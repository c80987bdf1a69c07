// The two escape rules for texts placed in JSON strings: every reply they make must parse.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "json_escape.h"

namespace vistrel {
namespace {

struct EscapeCase {
  std::string text;
  std::string sdpRule;
  std::string candidateRule;
};

TEST(JsonEscape, SdpAndCandidateRules) {
  const EscapeCase cases[] = {
      {"plain a=candidate:1 1 udp", "plain a=candidate:1 1 udp", "plain a=candidate:1 1 udp"},
      {"a\tb", "a\\tb", "a\tb"},
      {"v=0\r\no=-\n", "v=0\\r\\no=-\\n", "v=0\\r\\no=-\\n"},
      {"say \"hi\"", "say \\\"hi\\\"", "say \\\"hi\\\""},
      {"back\\slash", "back\\\\slash", "back\\\\slash"},
      {std::string("nul\0bel\x07", 8), "nul\\u0000bel\\u0007", "nul\\u0000bel\\u0007"},
      {"\x1f\x7f\xc3\xa9", "\\u001f\x7f\xc3\xa9", "\\u001f\x7f\xc3\xa9"},
  };
  for (const EscapeCase& c : cases) {
    EXPECT_EQ(EscapeSdpText(c.text), c.sdpRule) << c.text;
    EXPECT_EQ(EscapeCandidateText(c.text), c.candidateRule) << c.text;
    // The SDP rule round-trips through a real JSON parser.
    EXPECT_EQ(nlohmann::json::parse("\"" + EscapeSdpText(c.text) + "\""), c.text) << c.text;
  }
}

}  // namespace
}  // namespace vistrel
