// Pure text rules of the wire protocol and the server's state: no I/O, no locks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cordane {

inline constexpr std::string_view kGreeting = "WELCOME UNITY-TCP 1 FRAMING=1 SERVER_VERSION=3";

// Parent directory of the project path, with slashes; empty when there is none.
std::string DeriveProjectRoot(std::string path);
std::string PercentEncode(std::string_view bytes);
std::string BuildGreeting(std::string_view projectRoot);
std::string EscapeJsonString(std::string_view bytes);

// Drops blanks, tabs, line feeds, vertical tabs, form feeds and carriage returns at both ends.
std::string_view TrimWhiteSpace(std::string_view text);

// A declared protocol version: a leading signed decimal number, 1 when there is none, when it does
// not fit 32 bits or when it is below 1.
int32_t ParseClientVersion(std::string_view text);

// The stored stop reason: "stopped" for none, else at most 64 bytes, not splitting a UTF-8 character.
std::string CutStopReason(const char* reason);

}  // namespace cordane
