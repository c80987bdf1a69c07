// The few JSON texts the server reads or writes itself, through nlohmann JSON: the "request_id"
// echo, the project-root query and its reply. Any error of the library means "not this kind".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cordane {

// What the server reads from a command payload, from one parse: the top-level string member
// "request_id" of the payload when it is a JSON object, else empty; and whether its text trimmed of
// white space (TrimWhiteSpace) is the project-root query. A text nested deeper than the server reads
// counts as not JSON.
struct CommandReading {
  std::string requestId;
  bool projectRootQuery = false;
};
CommandReading ReadCommand(std::string_view payload);
std::string ExtractRequestId(std::string_view text);
// The object with "request_id" set and re-serialised compactly with sorted keys; anything that is
// not a JSON object or is nested too deep to rewrite safely, or an empty requestId, leaves the text
// as it is.
std::string InjectRequestId(std::string text, const std::string& requestId);

// Empty when the root cannot be written as JSON (it is not valid UTF-8).
std::optional<std::string> BuildProjectRootReply(const std::string& projectRoot);

}  // namespace cordane
