// The JSON texts a tool controls: its command, read for "request_id" and the project-root query, and
// a response rewritten with the request id. The readers must agree with a parsed document wherever
// the text is within the nesting they read, and a rewrite must give back JSON that carries the id.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "json_texts.h"
#include "protocol_text.h"

namespace {

using nlohmann::json;

constexpr int kReadDepth = 512;

// The document, or nullopt when the text is not strict JSON or nests deeper than the readers go.
std::optional<json> ParseWithinDepth(std::string_view text) {
  bool tooDeep = false;
  const json::parser_callback_t depth = [&](int level, json::parse_event_t event, json&) {
    if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
        level >= kReadDepth)
      tooDeep = true;
    return true;
  };
  json value = json::parse(text.begin(), text.end(), depth, false, false);
  if (value.is_discarded() || tooDeep) return std::nullopt;
  return value;
}

std::string ExpectedRequestId(const json& value) {
  if (!value.is_object()) return {};
  auto it = value.find("request_id");
  return it != value.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool ExpectedProjectRootQuery(const json& value) {
  if (!value.is_object()) return false;
  auto type = value.find("type");
  auto params = value.find("params");
  if (type == value.end() || *type != "manage_editor") return false;
  if (params == value.end() || !params->is_object()) return false;
  auto action = params->find("action");
  return action != params->end() && *action == "get_project_root";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const cordane::CommandReading reading = cordane::ReadCommand(text);

  if (std::optional<json> document = ParseWithinDepth(text)) {
    if (reading.requestId != ExpectedRequestId(*document)) std::abort();
  } else if (!reading.requestId.empty()) {
    std::abort();
  }
  // The query is read from the text without the blanks and control bytes a tool may add around it.
  if (std::optional<json> document = ParseWithinDepth(cordane::TrimWhiteSpace(text))) {
    if (reading.projectRootQuery != ExpectedProjectRootQuery(*document)) std::abort();
  } else if (reading.projectRootQuery) {
    std::abort();
  }

  const std::string rewritten = cordane::InjectRequestId(text, "r1");
  if (rewritten != text && cordane::ExtractRequestId(rewritten) != "r1") std::abort();
  return 0;
}
