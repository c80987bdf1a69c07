/*
 * Builds each line in full, then writes and flushes it under one mutex that standard error and
 * standard output share. The library callbacks put a level mark before their text and then take
 * the same path as the host's own lines.
 */
#include "host_log.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace demo_host {
namespace {

std::mutex outputMutex;

void WriteLine(FILE* stream, const std::string& line) {
  std::lock_guard lock(outputMutex);
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fflush(stream);
}

// Levels above information are marked, so that a warning stands out in the demo's log.
void LibraryLine(std::string_view source, int32_t level, const char* text) {
  // Level 1 gives "warning: ", 2 and above "error: ", 0 and below nothing. A null text is logged
  // as an empty one.
  const char* mark = level == 1 ? "warning: " : level >= 2 ? "error: " : "";
  LogLine(source, std::string(mark) + (text != nullptr ? text : ""));
}

}  // namespace

void LogLine(std::string_view source, std::string_view text) {
  std::string line;
  // The 4 extra bytes are the two brackets, the space and the line feed.
  line.reserve(source.size() + text.size() + 4);
  line.append("[").append(source).append("] ").append(text).append("\n");
  WriteLine(stderr, line);
}

void VistrelLog(int32_t level, const char* text) { LibraryLine("Vistrel", level, text); }
void CordaneLog(int32_t level, const char* text) { LibraryLine("Cordane", level, text); }
void TessockLog(int32_t level, const char* text) { LibraryLine("Tessock", level, text); }

void Announce(std::string_view text) { WriteLine(stdout, std::string(text) + "\n"); }

}  // namespace demo_host
