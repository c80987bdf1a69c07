#include "status_file.h"

#include <ctime>
#include <nlohmann/json.hpp>

#include "command_server.h"

namespace cordane {

std::string FormatStatusTimestamp(std::chrono::system_clock::time_point time) {
  // Windows' system time counts 100 ns units; seconds and milliseconds come from one reading.
  using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;
  const int64_t ticks = std::chrono::duration_cast<Ticks>(time.time_since_epoch()).count();
  const std::time_t seconds = static_cast<std::time_t>(ticks / 10'000'000);
  const int milliseconds = static_cast<int>(ticks / 10'000 % 1000);
  std::tm utc{};
#ifdef _WIN32
  gmtime_s(&utc, &seconds);
#else
  gmtime_r(&seconds, &utc);
#endif
  char text[40];
  const size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  std::snprintf(text + n, sizeof text - n, ".%03dZ", milliseconds);
  return text;
}

std::string BuildStatusText(const ServerStatus& status) {
  const nlohmann::json object = {{"unity_port", status.port},
                                 {"project_path", status.projectPath},
                                 {"reloading", status.reloading},
                                 {"reason", status.reason},
                                 {"last_updated", status.lastUpdated}};
  return object.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

void CommandServer::WriteStatusFile() {
  std::lock_guard write(statusWriteMutex);
  std::string path;
  ServerStatus status;
  {
    std::lock_guard config(configMutex);
    if (statusFilePath.empty()) return;
    path = statusFilePath;
    status.projectPath = projectPath;
    status.reason = stopReason;
  }
  const bool isRunning = running.load();
  status.reloading = paused.load();
  if (isRunning) status.reason = status.reloading ? "reloading" : "ready";
  status.port = isRunning ? boundPort.load() : -1;
  try {
    status.lastUpdated = FormatStatusTimestamp(std::chrono::system_clock::now());
    WriteWholeFile(path, BuildStatusText(status));
  } catch (const std::exception&) {
    // The status file never affects the server.
  }
}

}  // namespace cordane
