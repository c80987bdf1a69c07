// What a window record holds for window management: its class and procedure, the thread that
// serves it, styles, owner, region, layering and the window manager's view of it.
#pragma once

#include <memory>

#include "region.h"
#include "winapi/window_manager.h"

namespace winapi_impl {

class ThreadQueue;
struct WindowClass;

struct WindowManagement {
  // Windows made by CreateWindowExW have a class, a procedure and the queue of the thread that
  // made them; windows of the simulation have none and answer as WinSim_SetAnswering says.
  std::shared_ptr<WindowClass> windowClass;
  WNDPROC procedure = nullptr;
  std::shared_ptr<ThreadQueue> queue;
  HINSTANCE instance = nullptr;
  DWORD style = WS_OVERLAPPEDWINDOW;  // WS_VISIBLE lives in the record's visible flag
  DWORD exStyle = 0;
  HWND owner = nullptr;
  LONG_PTR userData = 0;
  std::shared_ptr<Region> region;  // the window region, relative to the window rectangle
  bool layered = false;            // SetLayeredWindowAttributes was called
  DWORD colorKey = 0;
  BYTE alpha = 255;
  DWORD layeredFlags = 0;
  DWORD cloaked = 0;
  RECT frameInset{};
  bool answering = true;
  int sentCount = 0;
};

}  // namespace winapi_impl
