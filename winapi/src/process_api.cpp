// Process ids, and the executable paths of this process and of the simulated ones.
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "kernel_object.h"
#include "winapi/process.h"
#include "winapi/sim/desktop.h"

namespace {

class ProcessObject final : public winapi_impl::KernelObject {
 public:
  explicit ProcessObject(DWORD id) : id(id) {}
  const DWORD id;
};

struct ProcessPaths {
  std::mutex mutex;
  std::map<DWORD, std::string> paths;
};

ProcessPaths& SimulatedPaths() {
  static ProcessPaths table;
  return table;
}

// This process's executable as Wine shows a host path: drive Z: is the root.
std::string OwnImagePath() {
  std::error_code error;
  std::string path = std::filesystem::read_symlink("/proc/self/exe", error).string();
  std::replace(path.begin(), path.end(), '/', '\\');
  return "Z:" + path;
}

std::optional<std::string> ImagePath(DWORD processId) {
  if (processId == GetCurrentProcessId()) return OwnImagePath();
  ProcessPaths& table = SimulatedPaths();
  std::lock_guard lock(table.mutex);
  auto found = table.paths.find(processId);
  if (found == table.paths.end()) return std::nullopt;
  return found->second;
}

}  // namespace

DWORD GetCurrentProcessId(void) { return static_cast<DWORD>(getpid()); }

DWORD GetCurrentThreadId(void) { return static_cast<DWORD>(syscall(SYS_gettid)); }

HANDLE OpenProcess(DWORD access, BOOL /*inheritHandle*/, DWORD processId) {
  constexpr DWORD kQueries = PROCESS_QUERY_INFORMATION | PROCESS_QUERY_LIMITED_INFORMATION;
  if (!ImagePath(processId)) return winapi_impl::Fail(ERROR_INVALID_PARAMETER, HANDLE{nullptr});
  if (access == 0 || (access & ~kQueries) != 0) {
    return winapi_impl::Fail(ERROR_ACCESS_DENIED, HANDLE{nullptr});
  }
  return winapi_impl::RegisterHandle(std::make_shared<ProcessObject>(processId));
}

BOOL QueryFullProcessImageNameA(HANDLE process, DWORD flags, LPSTR path, LPDWORD size) {
  auto object = winapi_impl::LookupHandleAs<ProcessObject>(process);
  if (!object) return winapi_impl::Fail(ERROR_INVALID_HANDLE, FALSE);
  if (flags != 0 || !path || !size) return winapi_impl::Fail(ERROR_INVALID_PARAMETER, FALSE);
  std::optional<std::string> image = ImagePath(object->id);
  if (!image) return winapi_impl::Fail(ERROR_INVALID_PARAMETER, FALSE);  // the process has gone
  if (image->size() + 1 > *size) return winapi_impl::Fail(ERROR_INSUFFICIENT_BUFFER, FALSE);
  std::memcpy(path, image->c_str(), image->size() + 1);
  *size = static_cast<DWORD>(image->size());
  return TRUE;
}

void WinSim_SetProcessImagePath(DWORD processId, const char* path) {
  ProcessPaths& table = SimulatedPaths();
  std::lock_guard lock(table.mutex);
  if (path) {
    table.paths[processId] = path;
  } else {
    table.paths.erase(processId);
  }
}
