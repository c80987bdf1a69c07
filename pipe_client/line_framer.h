// Cuts the pipe's byte stream into messages: a line feed ends one, a carriage return right before it
// is dropped, and empty lines are skipped. A line may arrive across any number of reads.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <utility>

namespace tessock {

class LineFramer {
 public:
  template <class OnMessage>
  void Feed(const char* bytes, size_t count, OnMessage onMessage) {
    const char* const end = bytes + count;
    while (bytes < end) {
      const auto* lineFeed = static_cast<const char*>(std::memchr(bytes, '\n', end - bytes));
      if (lineFeed == nullptr) {
        line.append(bytes, end);
        return;
      }
      line.append(bytes, lineFeed);
      bytes = lineFeed + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) onMessage(std::exchange(line, std::string()));
    }
  }

 private:
  std::string line;
};

}  // namespace tessock
