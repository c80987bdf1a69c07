// Stands in for the editor host in the browser tests and benchmarks: starts the streaming server
// (the library's own objects, linked in), prints "port <n>", and then takes commands on standard
// input, one a line:
//
//   send <hex>    VSL_SendDataChannelMessage with those bytes; answers "sent 1" or "sent 0"
//   codec <n>     the video codec of the next offer (0 H.264, 1 VP8); answers "ok"
//
// Every data-channel message that reaches the input callback is printed as "input <hex>". The
// server stops when standard input ends.
#include <cstdio>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>

#include "controller_access.h"
#include "Vistrel.h"

namespace {

std::mutex outputMutex;

void Say(const std::string& line) {
  std::lock_guard lock(outputMutex);
  std::cout << line << std::endl;
}

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (const unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

std::string Unhex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

}  // namespace

int main() {
  const int32_t port = VSL_StartServer(0);
  if (port <= 0) {
    std::cerr << "the server did not start" << std::endl;
    return 1;
  }
  vistrel::WebRtcSession& session = vistrel::StreamControllerTestAccess::Session();
  session.SetInputCallback([](const std::string& message) { Say("input " + Hex(message)); });
  Say("port " + std::to_string(port));

  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string command, argument;
    words >> command >> argument;
    if (command == "send") {
      const std::string bytes = Unhex(argument);
      const bool sent =
          VSL_SendDataChannelMessage(bytes.data(), static_cast<int32_t>(bytes.size()));
      Say(sent ? "sent 1" : "sent 0");
    } else if (command == "codec") {
      session.videoCodec = std::stoi(argument);
      Say("ok");
    }
  }
  VSL_StopServer();
  return 0;
}
