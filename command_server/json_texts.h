// The few JSON texts the server reads or writes itself, through nlohmann JSON: the "request_id"
// echo, the project-root query and its reply. Any error of the library means "not this kind".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cordane {

// What the reader needs of a command before it is queued, from one parse of its text.
struct CommandHead {
  std::string requestId;  // the top-level string member "request_id" of a JSON object, else empty
  bool projectRootQuery = false;
};
// The request id is read from the payload as sent; the project-root query is recognised in the
// payload trimmed of white space, which may also drop vertical tabs and form feeds the parser refuses.
CommandHead ReadCommandHead(std::string_view payload, std::string_view trimmed);
// The object with "request_id" set and re-serialised compactly with sorted keys; anything that is
// not a JSON object or is nested too deep to rewrite safely, or an empty requestId, leaves the text
// as it is.
std::string InjectRequestId(std::string text, const std::string& requestId);

// Empty when the root cannot be written as JSON (it is not valid UTF-8).
std::optional<std::string> BuildProjectRootReply(const std::string& projectRoot);

}  // namespace cordane
