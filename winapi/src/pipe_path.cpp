#include "pipe_path.h"

#include <cstdlib>
#include <cwctype>

#include "wide_path.h"
#include "winapi/io.h"

namespace winapi_impl {
namespace {

constexpr std::wstring_view kPipePrefix = L"\\\\.\\pipe\\";

}  // namespace

bool IsPipePath(std::wstring_view path) {
  if (path.size() < kPipePrefix.size()) return false;
  for (size_t i = 0; i < kPipePrefix.size(); ++i) {
    if (static_cast<wchar_t>(std::towlower(path[i])) != kPipePrefix[i]) return false;
  }
  return true;
}

std::optional<std::string> PipeSocketPath(std::wstring_view path, DWORD& error) {
  error = ERROR_INVALID_NAME;
  if (!IsPipePath(path)) return std::nullopt;
  const std::wstring_view name = path.substr(kPipePrefix.size());
  if (name.empty()) return std::nullopt;
  std::optional<std::string> utf8Name = WideToUtf8(name);
  if (!utf8Name) return std::nullopt;
  if (utf8Name->find_first_of("/\\") != std::string::npos) {
    error = ERROR_FILE_NOT_FOUND;
    return std::nullopt;
  }

  const char* tmpdir = std::getenv("TMPDIR");
  std::string directory = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
  if (directory.back() != '/') directory += '/';
  return directory + "CoreFxPipe_" + *utf8Name;
}

}  // namespace winapi_impl
