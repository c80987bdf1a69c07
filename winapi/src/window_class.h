// Registered window classes, found by name (without regard to case) and module instance.
#pragma once

#include <memory>
#include <string>

#include "winapi/window_manager.h"

namespace winapi_impl {

struct WindowClass {
  std::wstring name;
  HINSTANCE instance = nullptr;
  WNDPROC procedure = nullptr;
  ATOM atom = 0;
};

std::shared_ptr<WindowClass> FindWindowClass(LPCWSTR name, HINSTANCE instance);
// Class names in the window model are narrow; ours are ASCII.
std::string NarrowClassName(const std::wstring& name);

}  // namespace winapi_impl
