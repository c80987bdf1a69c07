// The few JSON texts the server reads or writes itself, through nlohmann JSON: the "request_id"
// echo, the project-root query and its reply. Any error of the library means "not this kind".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cordane {

// The top-level string member "request_id" of a JSON object, else empty. A text nested deeper than
// the server reads counts as not JSON, here and in IsProjectRootQuery.
std::string ExtractRequestId(std::string_view text);
// The object with "request_id" set and re-serialised compactly with sorted keys; anything that is
// not a JSON object or is nested too deep to rewrite safely, or an empty requestId, leaves the text
// as it is.
std::string InjectRequestId(std::string text, const std::string& requestId);

bool IsProjectRootQuery(std::string_view text);
// Empty when the root cannot be written as JSON (it is not valid UTF-8).
std::optional<std::string> BuildProjectRootReply(const std::string& projectRoot);

}  // namespace cordane
