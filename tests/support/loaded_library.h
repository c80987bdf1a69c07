// Loads one of the project's libraries by its plain name and resolves its exports, the way the
// managed side binds them.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <stdexcept>
#include <string>

class LoadedLibrary {
 public:
  // name: the plain name, "Tessock" for libTessock.so or Tessock.dll.
  explicit LoadedLibrary(const std::string& name) : handle(Open(name)) {}
  ~LoadedLibrary() { Close(handle); }
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  template <class Function>
  Function* Get(const char* symbol) const {
    void* address = Find(handle, symbol);
    if (address == nullptr) throw std::runtime_error(std::string("missing export ") + symbol);
    return reinterpret_cast<Function*>(address);
  }

 private:
#ifdef _WIN32
  using Handle = HMODULE;
  // The DLLs sit beside the test program, where LoadLibrary looks first.
  static Handle Open(const std::string& name) {
    const std::wstring file = std::wstring(name.begin(), name.end()) + L".dll";
    Handle handle = LoadLibraryW(file.c_str());
    if (handle == nullptr)
      throw std::runtime_error("LoadLibrary " + name + ".dll: error " +
                               std::to_string(GetLastError()));
    return handle;
  }
  static void Close(Handle handle) { FreeLibrary(handle); }
  static void* Find(Handle handle, const char* symbol) {
    return reinterpret_cast<void*>(GetProcAddress(handle, symbol));
  }
#else
  using Handle = void*;
  // The sanitizers' dlopen hook hides the test's run path, so the folder is named.
  static Handle Open(const std::string& name) {
    const std::string file = std::string(BRIDGE_LIBRARY_DIR) + "/lib" + name + ".so";
    Handle handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) throw std::runtime_error("dlopen " + file + ": " + dlerror());
    return handle;
  }
  static void Close(Handle handle) { dlclose(handle); }
  static void* Find(Handle handle, const char* symbol) { return dlsym(handle, symbol); }
#endif

  Handle handle;
};
