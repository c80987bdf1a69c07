#include "busy_proxy.h"

#include <atomic>
#include <mutex>

#include "winapi/base.h"

namespace cordane {
namespace {

struct BusyProxy {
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

}  // namespace

void SetBusyProxyEnabled(bool enabled) { Proxy().enabled.exchange(enabled); }

// The proxy windows themselves are not built yet: no thread is started, and so none is stopped.
void StartBusyProxyThread() { std::lock_guard lock(Proxy().proxyMutex); }

void StopBusyProxyThread() {
  BusyProxy& proxy = Proxy();
  std::lock_guard lock(proxy.proxyMutex);
  proxy.started = false;
}

}  // namespace cordane
