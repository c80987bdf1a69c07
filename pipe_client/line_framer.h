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
        line_.append(bytes, end);
        return;
      }
      line_.append(bytes, lineFeed);
      bytes = lineFeed + 1;
      if (!line_.empty() && line_.back() == '\r') line_.pop_back();
      if (!line_.empty()) onMessage(std::exchange(line_, std::string()));
    }
  }

 private:
  std::string line_;
};

}  // namespace tessock
