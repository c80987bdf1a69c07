#include <cstring>
#include <string_view>

#include "kernel_object.h"
#include "winapi/text.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

struct Lead {
  int length;                 // bytes of the whole sequence
  unsigned char low, high;    // allowed range of the second byte
  unsigned char payloadMask;  // bits of the lead byte that belong to the code point
};

// The well-formed sequences of UTF-8; anything else is ill-formed.
bool ReadLead(unsigned char byte, Lead* lead) {
  if (byte >= 0xC2 && byte <= 0xDF)
    *lead = {2, 0x80, 0xBF, 0x1F};
  else if (byte == 0xE0)
    *lead = {3, 0xA0, 0xBF, 0x0F};
  else if (byte == 0xED)
    *lead = {3, 0x80, 0x9F, 0x0F};  // no surrogates
  else if (byte >= 0xE1 && byte <= 0xEF)
    *lead = {3, 0x80, 0xBF, 0x0F};
  else if (byte == 0xF0)
    *lead = {4, 0x90, 0xBF, 0x07};
  else if (byte == 0xF4)
    *lead = {4, 0x80, 0x8F, 0x07};  // nothing above U+10FFFF
  else if (byte >= 0xF1 && byte <= 0xF3)
    *lead = {4, 0x80, 0xBF, 0x07};
  else
    return false;
  return true;
}

// Decodes one character at the front of text and advances past it. An ill-formed sequence gives
// U+FFFD and is passed over as far as it stayed well-formed, at least one byte.
char32_t DecodeOne(std::string_view& text) {
  const auto byte = static_cast<unsigned char>(text[0]);
  Lead lead;
  if (byte < 0x80 || !ReadLead(byte, &lead)) {
    text.remove_prefix(1);
    return byte < 0x80 ? byte : kReplacement;
  }
  char32_t codePoint = byte & lead.payloadMask;
  size_t used = 1;
  for (int k = 1; k < lead.length; ++k, ++used) {
    const unsigned char low = k == 1 ? lead.low : 0x80, high = k == 1 ? lead.high : 0xBF;
    if (used >= text.size()) break;
    const auto next = static_cast<unsigned char>(text[used]);
    if (next < low || next > high) break;
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  text.remove_prefix(used);
  return used == static_cast<size_t>(lead.length) ? codePoint : kReplacement;
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCCH text, int length, LPWSTR wide,
                        int wideCapacity) {
  using winapi_impl::Fail;
  if (codePage != CP_UTF8) return Fail(ERROR_INVALID_PARAMETER, 0);
  if (flags != 0) return Fail(ERROR_INVALID_FLAGS, 0);
  if (text == nullptr || length == 0 || length < -1 || wideCapacity < 0 ||
      (wide == nullptr && wideCapacity != 0)) {
    return Fail(ERROR_INVALID_PARAMETER, 0);
  }
  std::string_view rest(text, length == -1 ? std::strlen(text) + 1 : static_cast<size_t>(length));
  int count = 0;
  while (!rest.empty()) {
    const char32_t codePoint = DecodeOne(rest);
    if (wideCapacity != 0) {
      if (count == wideCapacity) return Fail(ERROR_INSUFFICIENT_BUFFER, 0);
      wide[count] = static_cast<WCHAR>(codePoint);
    }
    ++count;
  }
  return count;
}
