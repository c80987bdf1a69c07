#include "busy_proxy_window.h"

#include <algorithm>

#include "busy_proxy.h"
#include "editor_windows.h"

namespace cordane {
namespace {

HWND StoredTarget(HWND proxy) {
  return reinterpret_cast<HWND>(GetWindowLongPtrW(proxy, GWLP_USERDATA));
}

// A click is let through to the proxy only while the proxy still lies exactly over a busy editor
// window and the cursor is inside that window's shape; otherwise the proxy is stale: it hides and
// the click is discarded.
bool MayActivate(HWND proxy) {
  if (!BusyProxyEnabled()) return false;
  EditorWindowScan scan;
  if (!ScanEditorWindows(scan)) return false;
  const HWND target = StoredTarget(proxy);
  if (std::find(scan.candidates.begin(), scan.candidates.end(), target) == scan.candidates.end()) {
    return false;
  }
  const auto bounds = TargetBounds(target);
  RECT own;
  POINT cursor;
  if (!bounds || !GetWindowRect(proxy, &own) || !SameRect(own, *bounds) || !GetCursorPos(&cursor)) {
    return false;
  }
  HRGN region = BuildProxyRegion(target, *bounds);
  if (region == nullptr) return false;
  const bool inside = PtInRegion(region, cursor.x - bounds->left, cursor.y - bounds->top);
  DeleteObject(region);
  return inside;
}

LRESULT MouseActivation(HWND proxy) {
  if (MayActivate(proxy)) return MA_ACTIVATE;
  ShowWindow(proxy, SW_HIDE);
  return MA_NOACTIVATEANDEAT;
}

}  // namespace

LRESULT CALLBACK BusyProxyWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
      break;
    }
    case WM_WINDOWPOSCHANGING: {
      // Whoever moves the proxy in the z-order, it goes back directly above its target.
      auto* position = reinterpret_cast<WINDOWPOS*>(lParam);
      const HWND target = StoredTarget(window);
      if ((position->flags & SWP_NOZORDER) == 0 && IsWindow(target)) {
        position->hwndInsertAfter = FindProxyInsertAfter(target);
      }
      break;
    }
    case WM_NCHITTEST:
      return HTCLIENT;
    case WM_MOUSEACTIVATE:
      return MouseActivation(window);
    case WM_CLOSE:
      ShowWindow(window, SW_HIDE);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

bool RegisterProxyClass(HINSTANCE instance) {
  WNDCLASSW windowClass{};
  windowClass.style = 0;
  windowClass.lpfnWndProc = BusyProxyWndProc;
  windowClass.hInstance = instance;
  // IDC_ARROW in its wide form, whatever the build's character set.
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
  windowClass.lpszClassName = kProxyClassName;
  return RegisterClassW(&windowClass) != 0;
}

void UnregisterProxyClass(HINSTANCE instance) { UnregisterClassW(kProxyClassName, instance); }

HWND CreateProxyWindow(HINSTANCE instance, HWND target) {
  // No redirection bitmap: the proxy draws nothing and the target shows through; a tool window
  // has no taskbar button.
  return CreateWindowExW(WS_EX_NOREDIRECTIONBITMAP | WS_EX_TOOLWINDOW, kProxyClassName, L"",
                         WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, target);
}

void HideProxy(HWND proxy) {
  if (proxy != nullptr && IsWindowVisible(proxy)) ShowWindow(proxy, SW_HIDE);
}

}  // namespace cordane
