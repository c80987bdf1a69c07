// Named pipes live on Unix domain sockets: \\.\pipe\NAME is the socket $TMPDIR/CoreFxPipe_NAME
// (/tmp when TMPDIR is unset or empty), where .NET puts its named pipes on Unix, so that a .NET pipe
// server is a peer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "winapi/base.h"

namespace winapi_impl {

// Whether the path names a pipe (the "\\.\pipe\" prefix, in any letter case).
bool IsPipePath(std::wstring_view path);

// The socket path for a pipe path; empty, with error set, when there is none: ERROR_INVALID_NAME for
// an empty name or one with no UTF-8 form; ERROR_FILE_NOT_FOUND for one with a slash or backslash,
// which Windows takes as a plain character of the name but no server here can make.
std::optional<std::string> PipeSocketPath(std::wstring_view path, DWORD& error);

}  // namespace winapi_impl
