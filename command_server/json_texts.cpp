#include "json_texts.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "protocol_text.h"

namespace cordane {
namespace {

using nlohmann::json;

// Deeper texts are not read as JSON at all. A command is read as events rather than built into a
// document, and the nesting is capped as it is read, so reading a frame costs about its size whatever
// its shape; the rewrite builds a document and recurses in the serializer, so a text deeper than this
// is not rewritten, which keeps it within a thread's bounded stack.
constexpr int kMaxNestingDepth = 512;

// The members of a command that the server looks at, read from its parse events: the top-level
// "request_id", "type" and "params" and the "action" inside "params". A later duplicate of a key wins,
// as in a parsed document.
class CommandFieldsReader : public nlohmann::json_sax<json> {
 public:
  std::optional<std::string> requestId, type, action;
  bool isObject = false;
  bool paramsIsObject = false;

  bool null() override { return Value(nullptr); }
  bool boolean(bool) override { return Value(nullptr); }
  bool number_integer(number_integer_t) override { return Value(nullptr); }
  bool number_unsigned(number_unsigned_t) override { return Value(nullptr); }
  bool number_float(number_float_t, const string_t&) override { return Value(nullptr); }
  bool string(string_t& value) override { return Value(&value); }
  bool binary(binary_t&) override { return Value(nullptr); }
  bool start_object(std::size_t) override {
    if (depth == 0) isObject = true;
    const bool params = depth == 1 && member == Member::Params;
    Value(nullptr);
    if (params) {
      paramsIsObject = true;
      inParams = true;
    }
    return ++depth <= kMaxNestingDepth;
  }
  bool end_object() override {
    if (--depth == 1) inParams = false;
    return true;
  }
  bool start_array(std::size_t) override {
    Value(nullptr);
    return ++depth <= kMaxNestingDepth;
  }
  bool end_array() override {
    --depth;
    return true;
  }
  bool key(string_t& name) override {
    if (depth == 1) {
      member = name == "request_id" ? Member::RequestId
               : name == "type"     ? Member::Type
               : name == "params"   ? Member::Params
                                    : Member::Other;
    } else if (depth == 2 && inParams) {
      actionKey = name == "action";
    }
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  enum class Member { Other, RequestId, Type, Params };

  // Any value begins here: a text when text is set, else something that is not a string.
  bool Value(string_t* text) {
    auto take = [text] { return text ? std::optional(std::move(*text)) : std::nullopt; };
    if (depth == 1) {
      switch (member) {
        case Member::RequestId:
          requestId = take();
          break;
        case Member::Type:
          type = take();
          break;
        case Member::Params:
          paramsIsObject = false;
          action.reset();
          break;
        case Member::Other:
          break;
      }
    } else if (depth == 2 && inParams && actionKey) {
      action = take();
    }
    return true;
  }

  int depth = 0;
  Member member = Member::Other;
  bool inParams = false;
  bool actionKey = false;
};

// One complete JSON text, strictly (no comments, nothing after the value); nullopt when it is not one,
// or nests deeper than kMaxNestingDepth.
std::optional<CommandFieldsReader> ReadCommandFields(std::string_view text) {
  CommandFieldsReader reader;
  if (!json::sax_parse(text.begin(), text.end(), &reader, json::input_format_t::json, true, false))
    return std::nullopt;
  return reader;
}

// Whether a JSON text opens more than kMaxNestingDepth containers one inside the other. Exact for
// valid JSON, where every bracket outside a string is structural; any other text fails its parse.
bool NestsTooDeep(std::string_view text) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      if (++depth > kMaxNestingDepth) return true;
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return false;
}

// Compact, keys sorted, raw UTF-8, invalid UTF-8 an error.
std::string DumpCompact(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::strict);
}

}  // namespace

CommandReading ReadCommand(std::string_view payload) {
  const std::string_view trimmed = TrimWhiteSpace(payload);
  std::optional<CommandFieldsReader> fields = ReadCommandFields(trimmed);
  if (!fields || !fields->isObject) return {};
  CommandReading reading;
  reading.projectRootQuery = fields->type == "manage_editor" && fields->paramsIsObject &&
                             fields->action == "get_project_root";
  // The payload itself reads alike unless the trim took off a vertical tab or a form feed, which are
  // no white space to JSON.
  const auto isJsonSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  const std::string_view head =
      payload.substr(0, static_cast<size_t>(trimmed.data() - payload.data()));
  const std::string_view tail = payload.substr(head.size() + trimmed.size());
  if (fields->requestId && std::ranges::all_of(head, isJsonSpace) &&
      std::ranges::all_of(tail, isJsonSpace))
    reading.requestId = std::move(*fields->requestId);
  return reading;
}

std::string ExtractRequestId(std::string_view text) { return ReadCommand(text).requestId; }

std::string InjectRequestId(std::string text, const std::string& requestId) {
  // A text too deep is left as it is before the parse, so the parse needs no depth guard of its own.
  if (requestId.empty() || NestsTooDeep(text)) return text;
  try {
    json value = json::parse(text.begin(), text.end(), nullptr, true, false);
    if (!value.is_object()) return text;
    value["request_id"] = requestId;
    return DumpCompact(value);
  } catch (const json::exception&) {
    return text;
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
