/*
 * Encodes wide text as UTF-8, one code point per wchar_t, giving up on the first value that cannot
 * be encoded.
 */
#include "wide_path.h"

namespace winapi_impl {

std::optional<std::string> WideToUtf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t unit : text) {
    // A negative wchar_t becomes a huge unsigned value here and ends in the last branch, not among
    // the ASCII values.
    const auto c = static_cast<char32_t>(unit);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      // U+00E9 gives C3 A9: 0xE9 >> 6 is 3, and the low six bits are 0x29.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // This test must precede the three-byte branch, whose range would otherwise take in the
      // surrogates.
      return std::nullopt;
    } else if (c < 0x10000) {
      // U+20AC gives E2 82 AC.
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x110000) {
      // U+1F600 gives F0 9F 98 80.
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      return std::nullopt;
    }
  }
  return out;
}

}  // namespace winapi_impl
