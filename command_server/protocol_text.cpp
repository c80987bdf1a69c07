#include "protocol_text.h"

#include <charconv>

namespace cordane {
namespace {

constexpr size_t kMaxStopReasonBytes = 64;

bool IsContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

bool IsUnreserved(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
         (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

}  // namespace

std::string DeriveProjectRoot(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  while (!path.empty() && path.back() == '/') path.pop_back();
  const size_t lastSlash = path.rfind('/');
  if (lastSlash == std::string::npos) return {};
  if (lastSlash == 0) return "/";
  return path.substr(0, lastSlash);
}

std::string PercentEncode(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 3);
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsUnreserved(byte)) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

std::string BuildGreeting(std::string_view projectRoot) {
  std::string line(kGreeting);
  if (!projectRoot.empty()) {
    line += " PROJECT_ROOT=";
    line += PercentEncode(projectRoot);
  }
  line += '\n';
  return line;
}

std::string EscapeJsonString(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out += kHex[byte >> 4];
          out += kHex[byte & 0x0F];
        } else {
          out += c;
        }
    }
  }
  return out;
}

std::string_view TrimWhiteSpace(std::string_view text) {
  auto isSpace = [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte == 0x20 || (byte >= 0x09 && byte <= 0x0D);
  };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

int32_t ParseClientVersion(std::string_view text) {
  // from_chars takes no plus sign, which the standard conversion accepts.
  if (text.size() >= 2 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
  int32_t version = 1;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), version);
  (void)end;
  if (error != std::errc()) return 1;
  return version < 1 ? 1 : version;
}

std::string CutStopReason(const char* reason) {
  if (reason == nullptr || *reason == '\0') return "stopped";
  std::string_view text(reason);
  if (text.size() <= kMaxStopReasonBytes) return std::string(text);
  // The cut moves back to the start of the character it would split.
  size_t n = kMaxStopReasonBytes;
  while (n > 0 && IsContinuationByte(text[n])) --n;
  return std::string(text.substr(0, n));
}

}  // namespace cordane
