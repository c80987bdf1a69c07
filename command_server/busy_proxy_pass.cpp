#include "busy_proxy_pass.h"

#include <algorithm>
#include <chrono>

#include "busy_proxy.h"
#include "busy_proxy_window.h"
#include "editor_windows.h"
#include "winapi/sync.h"

namespace cordane {
namespace {

int64_t SteadyNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool Contains(const std::vector<HWND>& windows, HWND window) {
  return std::find(windows.begin(), windows.end(), window) != windows.end();
}

// Entries whose target is no longer a candidate lose their proxy window; the rest keep their order.
void DropVanished(std::vector<BusyProxyEntry>& entries, const std::vector<HWND>& candidates) {
  auto kept = entries.begin();
  for (auto& entry : entries) {
    if (Contains(candidates, entry.target)) {
      *kept++ = entry;
    } else if (entry.proxy != nullptr) {
      DestroyWindow(entry.proxy);
    }
  }
  entries.erase(kept, entries.end());
}

BusyProxyEntry& EntryFor(std::vector<BusyProxyEntry>& entries, HWND target) {
  auto found = std::find_if(entries.begin(), entries.end(), [target](const BusyProxyEntry& entry) {
    return entry.target == target;
  });
  if (found != entries.end()) return *found;
  entries.push_back(BusyProxyEntry{target});
  return entries.back();
}

// True only when the probe timed out: any other failure (the window went away, its thread ended)
// counts as an answer.
bool ProbeTimedOut(HWND target) {
  SetLastError(0);
  DWORD_PTR result = 0;
  const LRESULT answered = SendMessageTimeoutW(target, WM_NULL, 0, 0, SMTO_BLOCK | SMTO_ERRORONEXIT,
                                               kProbeTimeoutMs, &result);
  return answered == 0 && GetLastError() == ERROR_TIMEOUT;
}

// Lays the proxy exactly over its target's bounds, shaped like the target, directly above it.
void ShowOverTarget(HWND proxy, HWND target) {
  const auto bounds = TargetBounds(target);
  RECT own;
  if (!bounds || !GetWindowRect(proxy, &own)) return HideProxy(proxy);
  HRGN region = BuildProxyRegion(target, *bounds);
  if (region == nullptr) return HideProxy(proxy);
  RECT box;
  const int shape = GetRgnBox(region, &box);
  if (shape == NULLREGION || shape == ERROR) {
    DeleteObject(region);
    return HideProxy(proxy);
  }
  if (!SameRect(own, *bounds)) {
    HideProxy(proxy);
    if (!SetWindowPos(proxy, nullptr, bounds->left, bounds->top, bounds->right - bounds->left,
                      bounds->bottom - bounds->top, SWP_NOZORDER | SWP_NOACTIVATE)) {
      DeleteObject(region);
      return;
    }
  }
  // From here on the system owns the region.
  if (!SetWindowRgn(proxy, region, FALSE)) {
    DeleteObject(region);
    return HideProxy(proxy);
  }
  if (!SetWindowPos(proxy, FindProxyInsertAfter(target), 0, 0, 0, 0,
                    SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW)) {
    HideProxy(proxy);
  }
}

}  // namespace

void HideAllProxies(std::vector<BusyProxyEntry>& entries) {
  for (auto& entry : entries) {
    HideProxy(entry.proxy);
    entry.hungSince = 0;
  }
}

void UpdateBusyProxies(std::vector<BusyProxyEntry>& entries, HINSTANCE instance, HANDLE stopEvent) {
  if (!BusyProxyEnabled()) return HideAllProxies(entries);
  EditorWindowScan scan;
  if (!ScanEditorWindows(scan)) return HideAllProxies(entries);
  DropVanished(entries, scan.candidates);

  for (HWND target : scan.candidates) {
    if (WaitForSingleObject(stopEvent, 0) == WAIT_OBJECT_0) return;
    BusyProxyEntry& entry = EntryFor(entries, target);
    if (!ProbeTimedOut(target)) {
      HideProxy(entry.proxy);
      entry.hungSince = 0;
      continue;
    }
    const int64_t now = SteadyNanos();
    if (entry.hungSince == 0) entry.hungSince = now;
    if (now - entry.hungSince < kBusyAfterNs) continue;
    if (!BusyProxyEnabled()) return HideAllProxies(entries);
    if (entry.proxy == nullptr) entry.proxy = CreateProxyWindow(instance, target);
    if (entry.proxy == nullptr) continue;  // tried again at the next pass
    ShowOverTarget(entry.proxy, target);
  }
}

}  // namespace cordane
