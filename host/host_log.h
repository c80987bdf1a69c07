// The host's one log sink: whole lines on standard error, each tagged with who wrote it, so that
// lines from the libraries' threads never interleave.
#pragma once

#include <cstdint>
#include <string_view>

namespace demo_host {

// "[<source>] <text>" and a line feed.
void LogLine(std::string_view source, std::string_view text);

inline void HostLog(std::string_view text) { LogLine("host", text); }

// The log callbacks handed to the libraries; they only write, so they may run under a library lock.
void VistrelLog(int32_t level, const char* text);
void CordaneLog(int32_t level, const char* text);
void TessockLog(int32_t level, const char* text);

// One line of standard output, flushed at once: what a script waiting for the host reads.
void Announce(std::string_view text);

}  // namespace demo_host
