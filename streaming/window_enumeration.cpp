#include "window_enumeration.h"

#include "winapi/process.h"

namespace vistrel {
namespace {

constexpr int32_t kMinimumSide = 50;

struct Collection {
  int32_t pid;
  std::vector<WindowInfo> windows;
};

// The executable's file name, without its directory; empty when the process cannot be queried.
std::string OwnerName(DWORD processId) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (!process) return {};
  char path[260] = {};
  DWORD size = sizeof path;
  std::string owner;
  if (QueryFullProcessImageNameA(process, 0, path, &size)) {
    std::string whole(path);
    size_t slash = whole.rfind('\\');
    owner = slash == std::string::npos ? whole : whole.substr(slash + 1);
  }
  CloseHandle(process);
  return owner;
}

}  // namespace

std::vector<WindowInfo> EnumerateWindows(uint32_t pid) {
  Collection collection{static_cast<int32_t>(pid), {}};
  EnumWindows(CollectWindowProc, reinterpret_cast<LPARAM>(&collection));
  return std::move(collection.windows);
}

BOOL CALLBACK CollectWindowProc(HWND window, LPARAM context) {
  auto& collection = *reinterpret_cast<Collection*>(context);
  if (!IsWindowVisible(window)) return TRUE;
  DWORD processId = 0;
  if (!GetWindowThreadProcessId(window, &processId)) processId = 0;
  if (collection.pid >= 1 && static_cast<DWORD>(collection.pid) != processId) return TRUE;
  char title[512] = {};
  GetWindowTextA(window, title, sizeof title);
  RECT rect{};
  if (!GetWindowRect(window, &rect)) return TRUE;
  int32_t w = rect.right - rect.left;
  int32_t h = rect.bottom - rect.top;
  if (w < kMinimumSide || h < kMinimumSide) return TRUE;

  WindowInfo info;
  info.id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
  info.pid = processId;
  info.owner = OwnerName(processId);
  info.title = title;
  info.x = rect.left;
  info.y = rect.top;
  info.w = w;
  info.h = h;
  collection.windows.push_back(std::move(info));
  return TRUE;
}

}  // namespace vistrel
