// The host's command line.
#pragma once

#include <optional>
#include <string>

namespace demo_host {

struct HostOptions {
  int controlPort = 47800;  // the streaming server's control API; 0: any free port
  int viewerPort = 47801;   // the host's own web server for the viewer page; 0: any free port
  std::string projectDir;   // empty: a fresh directory made for the run
  std::string viewerDir = DEMO_HOST_VIEWER_DIR;
  std::string pipeName = "vistrel-demo-companion";
};

// The options, or nothing with a message in error (also for --help, whose text is the usage).
std::optional<HostOptions> ParseHostOptions(int argc, char** argv, std::string& error);

}  // namespace demo_host
