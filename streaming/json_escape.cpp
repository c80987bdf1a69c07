/*
 * One loop over the bytes builds the escaped copy; the two public functions differ only in the
 * flag for tabs.
 */
#include "json_escape.h"

#include <cstdio>

namespace vistrel {
namespace {

std::string Escape(std::string_view text, bool escapeTab) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (const char c : text) {
    switch (c) {
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += escapeTab ? "\\t" : "\t";
        break;
      default:
        // Without the cast, bytes from 0x80 up would be negative where char is signed and be
        // escaped here, which would break UTF-8 text.
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[7];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out;
}

}  // namespace

std::string EscapeSdpText(std::string_view text) { return Escape(text, true); }
std::string EscapeCandidateText(std::string_view text) { return Escape(text, false); }

}  // namespace vistrel
