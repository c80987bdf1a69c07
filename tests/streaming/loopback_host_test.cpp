// Which Host header values the control API answers.
#include <gtest/gtest.h>

#include "loopback_host.h"

namespace vistrel {
namespace {

// The rows pin the edges of the match: letter case does not matter, IPv6 needs its brackets, and a
// name that merely begins with a loopback name is refused. A colon must be followed by a number,
// so 65535 passes while 123456, 80a and nothing at all fail.
TEST(LoopbackHost, AcceptsOnlyLoopbackNamesWithOrWithoutPort) {
  const struct {
    const char* host;
    bool accepted;
  } cases[] = {
      {"127.0.0.1", true},
      {"127.0.0.1:8080", true},
      {"localhost", true},
      {"localhost:1", true},
      {"LocalHost:65535", true},
      {"[::1]", true},
      {"[::1]:8080", true},
      {"", false},
      {"evil.example", false},
      {"evil.example:8080", false},
      {"localhost.evil.example", false},
      {"127.0.0.1.evil.example", false},
      {"127.0.0.2", false},
      {"::1", false},
      {"localhost:", false},
      {"localhost:80a", false},
      {"localhost:123456", false},
      {"127.0.0.1:80:80", false},
      {"[::1]x", false},
      {" localhost", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsLoopbackHost(c.host), c.accepted) << '"' << c.host << '"';
  }
}

}  // namespace
}  // namespace vistrel
