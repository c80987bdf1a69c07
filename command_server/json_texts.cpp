#include "json_texts.h"

#include <nlohmann/json.hpp>

namespace cordane {
namespace {

using nlohmann::json;

// One complete JSON text, strictly: errors as exceptions, no comments.
json ParseStrict(std::string_view text) {
  return json::parse(text.begin(), text.end(), nullptr, true, false);
}

// The serializer recurses once per level of nesting, so a text nested deeper than this is left as it
// is rather than rewritten on a thread's bounded stack.
constexpr int kMaxRewriteDepth = 512;
struct TooDeepToRewrite {};

// As ParseStrict, giving up as soon as the nesting passes kMaxRewriteDepth.
json ParseStrictForRewrite(const std::string& text) {
  const json::parser_callback_t limitDepth = [](int depth, json::parse_event_t, json&) {
    if (depth > kMaxRewriteDepth) throw TooDeepToRewrite{};
    return true;
  };
  return json::parse(text.begin(), text.end(), limitDepth, true, false);
}

// Compact, keys sorted, raw UTF-8, invalid UTF-8 an error.
std::string DumpCompact(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::strict);
}

}  // namespace

std::string ExtractRequestId(std::string_view text) {
  try {
    const json value = ParseStrict(text);
    if (!value.is_object()) return {};
    auto it = value.find("request_id");
    if (it == value.end() || !it->is_string()) return {};
    return it->get<std::string>();
  } catch (const json::exception&) {
    return {};
  }
}

std::string InjectRequestId(std::string text, const std::string& requestId) {
  if (requestId.empty()) return text;
  try {
    json value = ParseStrictForRewrite(text);
    if (!value.is_object()) return text;
    value["request_id"] = requestId;
    return DumpCompact(value);
  } catch (const json::exception&) {
    return text;
  } catch (const TooDeepToRewrite&) {
    return text;
  }
}

bool IsProjectRootQuery(std::string_view text) {
  try {
    const json value = ParseStrict(text);
    if (!value.is_object()) return false;
    auto type = value.find("type");
    auto params = value.find("params");
    if (type == value.end() || !type->is_string() || *type != "manage_editor") return false;
    if (params == value.end() || !params->is_object()) return false;
    auto action = params->find("action");
    return action != params->end() && action->is_string() && *action == "get_project_root";
  } catch (const json::exception&) {
    return false;
  }
}

std::optional<std::string> BuildProjectRootReply(const std::string& projectRoot) {
  try {
    json reply = {{"success", true},
                  {"message", "Command executed successfully"},
                  {"data",
                   {{"success", true},
                    {"message", "Project root resolved."},
                    {"data", {{"projectRoot", projectRoot}}}}}};
    return DumpCompact(reply);
  } catch (const json::exception&) {
    return std::nullopt;
  }
}

}  // namespace cordane
