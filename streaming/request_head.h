// The head of one HTTP request, measured as its bytes arrive and before any worker takes the
// connection, so that a request over the limits is answered without being read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vistrel {

struct HeadLimits {
  size_t maxBytes;    // request line, header lines and the blank line together
  size_t maxHeaders;  // header lines, including those the HTTP library skips as malformed
};

struct RequestHead {
  size_t size = 0;  // bytes up to and including the blank line
  size_t headerCount = 0;
  std::string method;
  std::string path;  // the request target up to its query, as sent
  std::string host;  // the first Host field, trimmed
  uint64_t contentLength = 0;
  // A Content-Length that is not one decimal number, or that is given twice: the body's end is in
  // doubt, so the request is refused rather than guessed at.
  bool framingError = false;
  bool transferEncoding = false;  // any Transfer-Encoding field
  bool contentEncoding = false;   // a Content-Encoding other than identity
  bool expectContinue = false;    // "Expect: 100-continue"
};

enum class HeadStatus { Incomplete, Complete, TooLarge };

// Looks for the end of the head in the bytes received so far (the HTTP library's rules: lines end
// in LF, the head ends with a line that is CRLF alone) and, once it is there, fills head.
HeadStatus ScanRequestHead(std::string_view bytes, const HeadLimits& limits, RequestHead& head);

}  // namespace vistrel
