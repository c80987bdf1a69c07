#include "json_fields.h"

#include <climits>
#include <cstdlib>

namespace vistrel {
namespace {

// Offset just behind `"key":` (numbers) or `"key":"` (texts), or npos when the member is absent.
size_t FindValue(const std::string& text, const char* key, bool textValue) {
  std::string pattern = "\"";
  pattern += key;
  pattern += textValue ? "\":\"" : "\":";
  const size_t at = text.find(pattern);
  return at == std::string::npos ? at : at + pattern.size();
}

// Start of a number value: only blanks and tabs are skipped here, the conversion skips the rest.
const char* NumberStart(const std::string& text, size_t at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  return text.c_str() + at;
}

}  // namespace

int32_t JsonGetInt(const std::string& text, const char* key, int32_t defaultValue) {
  const size_t at = FindValue(text, key, false);
  if (at == std::string::npos) return defaultValue;
  // strtoll saturates where atoi would be undefined; the 32-bit clamp gives the same limits.
  const long long value = std::strtoll(NumberStart(text, at), nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

float JsonGetFloat(const std::string& text, const char* key, float defaultValue) {
  const size_t at = FindValue(text, key, false);
  if (at == std::string::npos) return defaultValue;
  return std::strtof(NumberStart(text, at), nullptr);
}

double JsonGetDouble(const std::string& text, const char* key, double defaultValue) {
  const size_t at = FindValue(text, key, false);
  if (at == std::string::npos) return defaultValue;
  return std::strtod(NumberStart(text, at), nullptr);
}

std::string JsonGetString(const std::string& text, const char* key) {
  const size_t begin = FindValue(text, key, true);
  if (begin == std::string::npos || begin >= text.size()) return {};
  const size_t end = text.find('"', begin);
  if (end == std::string::npos) return {};
  return text.substr(begin, end - begin);
}

std::string JsonGetStringUnescaped(const std::string& text, const char* key) {
  const size_t begin = FindValue(text, key, true);
  if (begin == std::string::npos) return {};
  std::string value;
  for (size_t i = begin; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') break;
    if (c != '\\' || i + 1 == text.size()) {
      value += c;
      continue;
    }
    const char escaped = text[++i];
    switch (escaped) {
      case 'n':
        value += '\n';
        break;
      case 'r':
        value += '\r';
        break;
      case 't':
        value += '\t';
        break;
      default:
        value += escaped;
        break;  // quote, backslash, slash, and any other byte as itself
    }
  }
  return value;
}

}  // namespace vistrel
