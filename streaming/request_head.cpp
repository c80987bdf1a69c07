#include "request_head.h"

#include <algorithm>

namespace vistrel {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// Up to 19 decimal digits and nothing else; anything else is a framing error.
bool ParseLength(std::string_view text, uint64_t& length) {
  if (text.empty() || text.size() > 19) return false;
  length = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    length = length * 10 + static_cast<uint64_t>(c - '0');
  }
  return true;
}

void ReadRequestLine(std::string_view line, RequestHead& head) {
  line = Trim(line);
  const size_t methodEnd = line.find(' ');
  head.method = std::string(line.substr(0, methodEnd));
  if (methodEnd == std::string_view::npos) return;
  std::string_view target = line.substr(methodEnd + 1);
  target = target.substr(0, target.find(' '));
  head.path = std::string(target.substr(0, target.find('?')));
}

void ReadHeaderLine(std::string_view line, RequestHead& head, bool& lengthSeen) {
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return;
  const std::string_view name = line.substr(0, colon);
  const std::string_view value = Trim(line.substr(colon + 1));
  if (SameName(name, "Content-Length")) {
    if (lengthSeen || !ParseLength(value, head.contentLength)) head.framingError = true;
    lengthSeen = true;
  } else if (SameName(name, "Transfer-Encoding")) {
    head.transferEncoding = true;
  } else if (SameName(name, "Content-Encoding")) {
    if (!SameName(value, "identity")) head.contentEncoding = true;
  } else if (SameName(name, "Host")) {
    if (head.host.empty()) head.host = std::string(value);
  } else if (SameName(name, "Expect")) {
    head.expectContinue = SameName(value, "100-continue");
  }
}

}  // namespace

HeadStatus ScanRequestHead(std::string_view bytes, const HeadLimits& limits, RequestHead& head) {
  const size_t end = bytes.find("\n\r\n");
  const size_t size = end == std::string_view::npos ? bytes.size() : end + 3;
  // Every LF after the request line's ends a header line (the last one ends the head).
  const size_t lines = static_cast<size_t>(std::count(bytes.begin(), bytes.begin() + size, '\n'));
  const size_t headerLines =
      end == std::string_view::npos ? (lines > 0 ? lines - 1 : 0) : lines - 2;
  if (size > limits.maxBytes || headerLines > limits.maxHeaders) {
    return HeadStatus::TooLarge;
  }
  if (end == std::string_view::npos) return HeadStatus::Incomplete;

  head = RequestHead{};
  head.size = size;
  head.headerCount = headerLines;
  const std::string_view text = bytes.substr(0, end + 1);
  size_t lineStart = 0;
  bool lengthSeen = false;
  while (lineStart < text.size()) {
    const size_t lineEnd = text.find('\n', lineStart);
    const std::string_view line = text.substr(lineStart, lineEnd - lineStart);
    if (lineStart == 0) {
      ReadRequestLine(line, head);
    } else if (line.ends_with('\r')) {  // the library skips lines that do not end in CRLF
      ReadHeaderLine(line, head, lengthSeen);
    }
    lineStart = lineEnd + 1;
  }
  return HeadStatus::Complete;
}

}  // namespace vistrel
