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
    const std::string file = std::string(BRIDGE_LIBRARY_DIR) + "/lib" + name + ".so";
    handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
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
