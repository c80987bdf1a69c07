// demo_host: a substitute editor host for trying the three libraries together. See demo_host.h;
// Ctrl-C or SIGTERM stops it cleanly.
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "demo_host.h"

namespace {

std::atomic<bool> stopRequested{false};

void RequestStop(int) { stopRequested = true; }

void InstallSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = RequestStop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // A peer that goes away mid-write is an error result of the write, not the end of the host.
  signal(SIGPIPE, SIG_IGN);
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const std::optional<demo_host::HostOptions> options =
      demo_host::ParseHostOptions(argc, argv, error);
  if (!options) {
    const bool help = error.rfind("usage:", 0) == 0;
    std::fputs(error.c_str(), help ? stdout : stderr);
    return help ? 0 : 2;
  }
  InstallSignalHandlers();
  return demo_host::RunHost(*options, stopRequested);
}
