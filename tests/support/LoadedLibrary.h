// Loads one of the project's libraries by its plain name and resolves its exports, the way the
// managed side binds them.
#pragma once

#include <dlfcn.h>

#include <stdexcept>
#include <string>

class LoadedLibrary {
 public:
  // name: the plain name, "Tessock" for libTessock.so.
  explicit LoadedLibrary(const std::string& name) {
    const std::string file = "lib" + name + ".so";
    handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
#ifdef BRIDGE_LIBRARY_DIR
    // Under a sanitizer dlopen is called from the sanitizer's runtime, whose search does not see
    // this executable's RUNPATH; the build's library folder is then named outright.
    if (handle_ == nullptr) {
      handle_ = dlopen((std::string(BRIDGE_LIBRARY_DIR) + "/" + file).c_str(), RTLD_NOW | RTLD_LOCAL);
    }
#endif
    if (handle_ == nullptr) throw std::runtime_error("dlopen " + file + ": " + dlerror());
  }
  ~LoadedLibrary() { dlclose(handle_); }
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  template <class Function>
  Function* Get(const char* symbol) const {
    void* address = dlsym(handle_, symbol);
    if (address == nullptr) throw std::runtime_error(std::string("missing export ") + symbol);
    return reinterpret_cast<Function*>(address);
  }

 private:
  void* handle_;
};
