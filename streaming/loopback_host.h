// Which Host header values name this machine's loopback interface. The control API answers only
// those, so a page that reaches 127.0.0.1 under a host name of its own (DNS rebinding) is refused.
#pragma once

#include <string_view>

namespace vistrel {

// True for 127.0.0.1, localhost (any letter case) and [::1], each with or without ":port".
bool IsLoopbackHost(std::string_view host);

}  // namespace vistrel
