// Named pipes live on Unix domain sockets: \\.\pipe\NAME is the socket $TMPDIR/CoreFxPipe_NAME
// (/tmp when TMPDIR is unset or empty), where .NET puts its named pipes on Unix, so that a .NET pipe
// server is a peer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace winapi_impl {

// Whether the path names a pipe (the "\\.\pipe\" prefix, in any letter case).
bool IsPipePath(std::wstring_view path);

// The socket path for a pipe path; empty when the name cannot be a socket file name (empty, with a
// slash or backslash, or not convertible to UTF-8).
std::optional<std::string> PipeSocketPath(std::wstring_view path);

}  // namespace winapi_impl
