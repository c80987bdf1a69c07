// Text placed inside a JSON string of a reply.
#pragma once

#include <string>
#include <string_view>

namespace vistrel {

// Tab, line feed, carriage return, double quote and backslash by their short escapes, every other
// byte below 0x20 as \u00XX; all other bytes unchanged. Used for SDP texts, error texts and URLs.
std::string EscapeSdpText(std::string_view text);
// As EscapeSdpText, but a tab is copied unchanged: the form of local-candidate entries.
std::string EscapeCandidateText(std::string_view text);

}  // namespace vistrel
