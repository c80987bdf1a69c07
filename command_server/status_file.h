// The status file: a small JSON object telling other programs the server's port, project and state.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace cordane {

struct ServerStatus {
  int32_t port;  // -1 while stopped
  std::string projectPath;
  std::string reason;
  bool reloading;
  std::string lastUpdated;
};

// UTC with milliseconds, for example 2026-03-01T09:15:02.007Z.
std::string FormatStatusTimestamp(std::chrono::system_clock::time_point time);
// Indent 2, keys sorted, raw UTF-8 with invalid sequences replaced, no final line feed.
std::string BuildStatusText(const ServerStatus& status);

// Replaces the contents of the file at a UTF-8 path; failures are silent.
void WriteWholeFile(const std::string& path, const std::string& text);

}  // namespace cordane
