#include "busy_proxy.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include "busy_proxy_pass.h"
#include "busy_proxy_window.h"
#include "winapi/dpi.h"
#include "winapi/modules.h"
#include "winapi/sync.h"
#include "winapi/threads.h"

namespace cordane {
namespace {

constexpr auto kPassInterval = std::chrono::milliseconds(100);
constexpr DWORD kWakeMask = QS_ALLINPUT | QS_TOUCH | QS_POINTER;

DWORD WINAPI BusyProxyThreadMain(LPVOID);

struct BusyProxy {
  // Unloading the library while the thread runs would unmap its code under it: the thread is
  // ended first, whether or not a Stop asked for it.
  ~BusyProxy() { EndThread(); }

  void EndThread() {
    std::lock_guard lock(proxyMutex);
    started = false;
    if (proxyThread == nullptr) return;
    SetEvent(stopEvent);
    WaitForSingleObject(proxyThread, INFINITE);
    CloseHandle(proxyThread);
    CloseHandle(stopEvent);
    proxyThread = nullptr;
    stopEvent = nullptr;
  }

  std::mutex proxyMutex;  // guards started, stopEvent and proxyThread
  std::atomic<bool> enabled{true};
  bool started = false;
  HANDLE stopEvent = nullptr;
  HANDLE proxyThread = nullptr;
};

BusyProxy& Proxy() {
  static BusyProxy proxy;
  return proxy;
}

bool Signalled(HANDLE event) { return WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

// Window rectangles in physical pixels, where the system offers per-monitor awareness.
void UsePhysicalPixels() {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (user32 == nullptr) return;
  using SetContext = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);
  auto set = reinterpret_cast<SetContext>(
      reinterpret_cast<void (*)()>(GetProcAddress(user32, "SetThreadDpiAwarenessContext")));
  if (set != nullptr) set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
}

HINSTANCE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&BusyProxyWndProc), &module);
  return module;
}

// Serves the proxies' messages until the next pass is due; true when a quit message came.
bool PumpMessages(std::chrono::steady_clock::time_point due, HANDLE stopEvent) {
  MSG message;
  while (std::chrono::steady_clock::now() < due && !Signalled(stopEvent)) {
    if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) return false;
    if (message.message == WM_QUIT) return true;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return false;
}

DWORD MillisecondsUntil(std::chrono::steady_clock::time_point due) {
  const auto left = due - std::chrono::steady_clock::now();
  if (left <= left.zero()) return 0;
  return static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

void RunProxyLoop(HINSTANCE instance, HANDLE stopEvent) {
  std::vector<BusyProxyEntry> entries;
  auto due = std::chrono::steady_clock::now();
  bool quit = false;
  while (!quit && !Signalled(stopEvent)) {
    try {
      if (std::chrono::steady_clock::now() >= due) {
        UpdateBusyProxies(entries, instance, stopEvent);
        due = std::chrono::steady_clock::now() + kPassInterval;
      }
      MsgWaitForMultipleObjects(1, &stopEvent, FALSE, MillisecondsUntil(due), kWakeMask);
      quit = PumpMessages(due, stopEvent);
    } catch (...) {
      HideAllProxies(entries);
    }
  }
  for (const auto& entry : entries) {
    if (entry.proxy != nullptr) DestroyWindow(entry.proxy);
  }
}

DWORD WINAPI BusyProxyThreadMain(LPVOID) {
  UsePhysicalPixels();
  const HINSTANCE instance = ThisModule();
  if (!RegisterProxyClass(instance)) return 0;
  // Set before this thread was made and cleared only after it has ended.
  RunProxyLoop(instance, Proxy().stopEvent);
  UnregisterProxyClass(instance);
  return 0;
}

}  // namespace

void SetBusyProxyEnabled(bool enabled) { Proxy().enabled.exchange(enabled); }

bool BusyProxyEnabled() { return Proxy().enabled.load(); }

void StartBusyProxyThread() {
  BusyProxy& proxy = Proxy();
  std::lock_guard lock(proxy.proxyMutex);
  if (proxy.started) return;
  proxy.stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (proxy.stopEvent == nullptr) return;
  proxy.proxyThread = CreateThread(nullptr, 0, BusyProxyThreadMain, nullptr, 0, nullptr);
  proxy.started = proxy.proxyThread != nullptr;
  if (!proxy.started) {
    CloseHandle(proxy.stopEvent);
    proxy.stopEvent = nullptr;
  }
}

void StopBusyProxyThread() { Proxy().EndThread(); }

}  // namespace cordane
