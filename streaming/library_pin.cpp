#include "library_pin.h"

#ifdef _WIN32
#include "winapi/base.h"
#else
#include <dlfcn.h>
#endif

namespace vistrel {

void KeepLibraryLoaded() {
  const void* inside = reinterpret_cast<const void*>(&KeepLibraryLoaded);
#ifdef _WIN32
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                     static_cast<LPCWSTR>(inside), &module);
#else
  Dl_info info{};
  // Promoting the loaded object to never-unloaded; the handle is kept on purpose.
  if (dladdr(inside, &info) != 0 && info.dli_fname != nullptr) {
    dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  }
#endif
}

}  // namespace vistrel
