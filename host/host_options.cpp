/*
 * Walks the command line in pairs of flag and value over a set of defaults, and stops at the first
 * argument it can't accept. Failure and the help request come back the same way, as no options
 * plus a text, so the text's beginning is what tells them apart. A repeated flag overwrites the
 * earlier value.
 */
#include "host_options.h"

#include <charconv>
#include <string_view>

namespace demo_host {
namespace {

// The text must keep starting with "usage:": main looks for that prefix to print help on standard
// output and exit with 0 instead of 2.
constexpr const char* Usage =
    "usage: demo_host [--port N] [--viewer-port N] [--project DIR] [--viewer-dir DIR] [--pipe "
    "NAME]\n"
    "  --port N          the streaming server's control API on 127.0.0.1 (default 47800, 0: any)\n"
    "  --viewer-port N   the viewer page's web server on 127.0.0.1 (default 47801, 0: any)\n"
    "  --project DIR     the command server's project path (default: a fresh directory)\n"
    "  --viewer-dir DIR  the viewer page's files\n"
    "  --pipe NAME       the companion pipe's name (default vistrel-demo-companion)\n";

bool ParsePort(std::string_view text, int& port) {
  int value = 0;
  const auto [end, result] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing text: "80x" stops at the x and fails, as does an empty value.
  // The port keeps its old value on failure.
  if (result != std::errc() || end != text.data() + text.size() || value < 0 || value > 65535)
    return false;
  port = value;
  return true;
}

}  // namespace

std::optional<HostOptions> ParseHostOptions(int argc, char** argv, std::string& error) {
  HostOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    // Tested before the check for a value, since help takes none and may be the last argument.
    if (flag == "--help" || flag == "-h") {
      error = Usage;
      return std::nullopt;
    }
    if (i + 1 >= argc) {
      error = std::string("missing value after ") + argv[i] + "\n" + Usage;
      return std::nullopt;
    }
    // Taken as the value even if it looks like a flag: "--project --port" names a directory
    // "--port".
    const std::string value = argv[++i];
    bool valid = true;
    if (flag == "--port") {
      valid = ParsePort(value, options.controlPort);
    } else if (flag == "--viewer-port") {
      valid = ParsePort(value, options.viewerPort);
    } else if (flag == "--project") {
      options.projectDir = value;
    } else if (flag == "--viewer-dir") {
      options.viewerDir = value;
    } else if (flag == "--pipe") {
      options.pipeName = value;
      valid = !value.empty();
    } else {
      error = "unknown option " + std::string(flag) + "\n" + Usage;
      return std::nullopt;
    }
    if (!valid) {
      error = "bad value for " + std::string(flag) + ": " + value + "\n" + Usage;
      return std::nullopt;
    }
  }
  return options;
}

}  // namespace demo_host
