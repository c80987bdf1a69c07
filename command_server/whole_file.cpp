#include <climits>
#include <string>

#include "status_file.h"
#include "winapi/io.h"
#include "winapi/text.h"

namespace cordane {

// In place, with no temporary file: readers may hold the file open meanwhile, never writers.
void WriteWholeFile(const std::string& path, const std::string& text) {
  if (path.empty() || path.size() > INT_MAX || text.size() > UINT32_MAX) return;
  const int pathLength = static_cast<int>(path.size());
  const int wideLength = MultiByteToWideChar(CP_UTF8, 0, path.data(), pathLength, nullptr, 0);
  if (wideLength <= 0) return;
  std::wstring widePath(static_cast<size_t>(wideLength), L'\0');
  if (MultiByteToWideChar(CP_UTF8, 0, path.data(), pathLength, widePath.data(), wideLength) !=
      wideLength)
    return;

  HANDLE file = CreateFileW(widePath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER) {
    DWORD written = 0;
    const auto size = static_cast<DWORD>(text.size());
    // A short write leaves the old tail in place rather than cutting a text that is not whole.
    if (WriteFile(file, text.data(), size, &written, nullptr) && written == size) {
      SetEndOfFile(file);
      FlushFileBuffers(file);
    }
  }
  CloseHandle(file);
}

}  // namespace cordane
