// One scan-and-probe pass of the proxy thread over the editor's main windows.
#pragma once

#include <cstdint>
#include <vector>

#include "winapi/window_manager.h"

namespace cordane {

constexpr unsigned kProbeTimeoutMs = 50;
constexpr int64_t kBusyAfterNs = 2'000'000'000;

struct BusyProxyEntry {
  HWND target = nullptr;
  HWND proxy = nullptr;   // made on first need
  int64_t hungSince = 0;  // steady-clock ns of the first unanswered probe of this run; 0 = answers
};

// stopEvent ends the pass before its next probe, so that a Stop never waits out the probes of
// every busy window.
void UpdateBusyProxies(std::vector<BusyProxyEntry>& entries, HINSTANCE instance, HANDLE stopEvent);
void HideAllProxies(std::vector<BusyProxyEntry>& entries);

}  // namespace cordane
