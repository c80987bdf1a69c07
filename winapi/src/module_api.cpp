// Loaded modules: a module is a loaded shared object, its handle the address it is loaded at.
// The system DLLs that the Windows API lives in are this library.
#include <dlfcn.h>

#include <cwctype>
#include <mutex>
#include <string>
#include <unordered_map>

#include "kernel_object.h"
#include "winapi/modules.h"

namespace {

// Module handles handed out, with the file that dlopen finds again; never destroyed.
struct ModuleTable {
  std::mutex mutex;
  std::unordered_map<uintptr_t, std::string> files;
};

ModuleTable& Modules() {
  // Allocated and left in place so that calls made while static objects are being destroyed still
  // find a usable table.
  static auto* table = new ModuleTable;
  return *table;
}

// Finds the loaded object that contains the address and records its base, which becomes the
// handle. GetProcAddress accepts only handles recorded here; asking again for the same module just
// rewrites its entry.
HMODULE ModuleAt(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fbase == nullptr) return nullptr;
  ModuleTable& table = Modules();
  std::lock_guard lock(table.mutex);
  table.files[reinterpret_cast<uintptr_t>(info.dli_fbase)] = info.dli_fname ? info.dli_fname : "";
  return static_cast<HMODULE>(info.dli_fbase);
}

// Ignores case and an absent extension: "USER32" is lowered to "user32" and matches once ".dll" is
// added. A name with a directory in front does not match.
bool IsSystemModule(LPCWSTR name) {
  std::wstring lower;
  for (const wchar_t* c = name; *c != 0; ++c)
    lower.push_back(std::towlower(static_cast<wint_t>(*c)));
  for (const wchar_t* system : {L"user32.dll", L"kernel32.dll", L"gdi32.dll", L"dwmapi.dll"}) {
    if (lower == system || lower + L".dll" == system) return true;
  }
  return false;
}

}  // namespace

HMODULE GetModuleHandleW(LPCWSTR name) {
  if (name == nullptr || !IsSystemModule(name)) {
    return winapi_impl::Fail(ERROR_MOD_NOT_FOUND, HMODULE{nullptr});
  }
  // Any address inside this library would do; its own is at hand. All the system names therefore
  // share one handle.
  return ModuleAt(reinterpret_cast<const void*>(&GetModuleHandleW));
}

BOOL GetModuleHandleExW(DWORD flags, LPCWSTR name, HMODULE* module) {
  if (module == nullptr) return winapi_impl::Fail(ERROR_INVALID_PARAMETER, FALSE);
  *module = (flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) != 0
                ? ModuleAt(reinterpret_cast<const void*>(name))
                : GetModuleHandleW(name);
  return *module != nullptr ? TRUE : winapi_impl::Fail(ERROR_MOD_NOT_FOUND, FALSE);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  std::string file;
  {
    ModuleTable& table = Modules();
    std::lock_guard lock(table.mutex);
    auto found = table.files.find(reinterpret_cast<uintptr_t>(module));
    if (found == table.files.end())
      return winapi_impl::Fail(ERROR_INVALID_HANDLE, FARPROC{nullptr});
    // Copied so that the lock is not held during the loader calls below.
    file = found->second;
  }
  // RTLD_NOLOAD only finds a module that is already loaded and never brings one in.
  void* handle = dlopen(file.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (handle == nullptr) return winapi_impl::Fail(ERROR_MOD_NOT_FOUND, FARPROC{nullptr});
  void* symbol = name ? dlsym(handle, name) : nullptr;
  // Gives back the reference dlopen took; the symbol stays valid for as long as something else
  // keeps the module loaded.
  dlclose(handle);
  if (symbol == nullptr) return winapi_impl::Fail(ERROR_PROC_NOT_FOUND, FARPROC{nullptr});
  return reinterpret_cast<FARPROC>(symbol);
}
