#include "kernel_object.h"

#include <mutex>
#include <unordered_map>

#include "adaptive_mutex.h"

namespace winapi_impl {
namespace {

thread_local DWORD lastError = ERROR_SUCCESS;

struct HandleTable {
  AdaptiveMutex mutex;
  std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> objects;
  uintptr_t next = 0x100;  // Windows hands out multiples of four; so do we, never 0 or -1
};

// Never destroyed: threads of a library still closing handles while the process exits must not
// find the table gone.
HandleTable& Table() {
  static HandleTable* table = new HandleTable;
  return *table;
}

}  // namespace

HANDLE RegisterHandle(std::shared_ptr<KernelObject> object) {
  HandleTable& table = Table();
  std::lock_guard lock(table.mutex);
  uintptr_t value = table.next;
  table.next += 4;
  table.objects.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
  HandleTable& table = Table();
  std::lock_guard lock(table.mutex);
  auto it = table.objects.find(reinterpret_cast<uintptr_t>(handle));
  return it == table.objects.end() ? nullptr : it->second;
}

}  // namespace winapi_impl

using namespace winapi_impl;

DWORD GetLastError(void) { return lastError; }

void SetLastError(DWORD error) { lastError = error; }

BOOL CloseHandle(HANDLE handle) {
  std::shared_ptr<KernelObject> object;
  {
    HandleTable& table = Table();
    std::lock_guard lock(table.mutex);
    auto it = table.objects.find(reinterpret_cast<uintptr_t>(handle));
    if (it == table.objects.end()) return Fail(ERROR_INVALID_HANDLE, FALSE);
    object = std::move(it->second);
    table.objects.erase(it);
  }
  object->OnClose();
  return TRUE;
}
