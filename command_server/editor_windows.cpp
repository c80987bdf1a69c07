#include "editor_windows.h"

#include <algorithm>
#include <cwctype>
#include <new>

#include "winapi/dwm.h"
#include "winapi/threads.h"

namespace cordane {
namespace {

constexpr int kClassNameChars = 128;
constexpr wchar_t kDialogClass[] = L"#32770";
constexpr wchar_t kEditorClass[] = L"UnityContainerWndClass";

// Class names compare as Windows compares them: without regard to case.
bool EqualsIgnoringCase(const wchar_t* a, const wchar_t* b) {
  for (; *a != 0 && *b != 0; ++a, ++b) {
    if (std::towupper(static_cast<wint_t>(*a)) != std::towupper(static_cast<wint_t>(*b))) {
      return false;
    }
  }
  return *a == *b;
}

bool ReadClassName(HWND window, wchar_t (&name)[kClassNameChars + 1]) {
  return GetClassNameW(window, name, kClassNameChars + 1) > 0;
}

bool OfThisProcess(HWND window) {
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  return processId == GetCurrentProcessId();
}

bool IsEmptyRect(const RECT& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }

bool IsCloaked(HWND window) {
  DWORD cloaked = 0;
  return SUCCEEDED(DwmGetWindowAttribute(window, DWMWA_CLOAKED, &cloaked, sizeof cloaked)) &&
         cloaked != 0;
}

bool IsFullyTransparent(HWND window) {
  if ((GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYERED) == 0) return false;
  DWORD colorKey = 0;
  BYTE alpha = 0;
  DWORD flags = 0;
  return GetLayeredWindowAttributes(window, &colorKey, &alpha, &flags) &&
         (flags & LWA_ALPHA) != 0 && alpha == 0;
}

bool OnSomeMonitor(HWND window) {
  RECT rect;
  return GetWindowRect(window, &rect) && !IsEmptyRect(rect) &&
         MonitorFromRect(&rect, MONITOR_DEFAULTTONULL) != nullptr;
}

bool IsMainWindowShape(HWND window) {
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  const LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
  return IsWindowEnabled(window) && GetWindow(window, GW_OWNER) == nullptr &&
         (style & (WS_POPUP | WS_CHILD)) == 0 && (exStyle & WS_EX_TOOLWINDOW) == 0;
}

// A window whose root owner is one of our proxies is passed over when placing a proxy.
bool BelongsToProxy(HWND window) {
  HWND root = GetAncestor(window, GA_ROOTOWNER);
  wchar_t name[kClassNameChars + 1];
  return OfThisProcess(root) && ReadClassName(root, name) &&
         EqualsIgnoringCase(name, kProxyClassName);
}

}  // namespace

BOOL CALLBACK CollectEditorWindows(HWND window, LPARAM param) {
  auto& scan = *reinterpret_cast<EditorWindowScan*>(param);
  if (!OfThisProcess(window)) return TRUE;
  wchar_t name[kClassNameChars + 1];
  if (!ReadClassName(window, name)) return TRUE;
  const bool dialog = EqualsIgnoringCase(name, kDialogClass);
  if (!dialog && !EqualsIgnoringCase(name, kEditorClass)) return TRUE;
  if (!IsWindowVisible(window) || IsIconic(window) || IsCloaked(window) ||
      IsFullyTransparent(window) || !OnSomeMonitor(window)) {
    return TRUE;
  }
  if (dialog) {
    scan.dialogPresent = true;
    return TRUE;
  }
  if (!IsMainWindowShape(window)) return TRUE;
  try {
    scan.candidates.push_back(window);
  } catch (const std::bad_alloc&) {
    scan.failed = true;
    return FALSE;
  }
  return TRUE;
}

bool ScanEditorWindows(EditorWindowScan& scan) {
  const bool enumerated = EnumWindows(CollectEditorWindows, reinterpret_cast<LPARAM>(&scan));
  return enumerated && !scan.failed && !scan.dialogPresent;
}

std::optional<RECT> TargetBounds(HWND target) {
  RECT bounds;
  if (FAILED(DwmGetWindowAttribute(target, DWMWA_EXTENDED_FRAME_BOUNDS, &bounds, sizeof bounds)) &&
      !GetWindowRect(target, &bounds)) {
    return std::nullopt;
  }
  if (IsEmptyRect(bounds)) return std::nullopt;
  return bounds;
}

HWND FindProxyInsertAfter(HWND target) {
  HWND anchor = GetWindow(target, GW_HWNDPREV);
  while (anchor != nullptr && BelongsToProxy(anchor)) anchor = GetWindow(anchor, GW_HWNDPREV);
  if (anchor != nullptr && (GetWindowLongPtrW(anchor, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0) {
    return nullptr;
  }
  return anchor;
}

HRGN BuildProxyRegion(HWND target, const RECT& bounds) {
  HRGN shape = CreateRectRgn(0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top);
  HRGN windowRegion = CreateRectRgn(0, 0, 0, 0);
  bool built = false;
  RECT windowRect;
  if (shape != nullptr && windowRegion != nullptr && GetWindowRect(target, &windowRect)) {
    // A window region is relative to the window rectangle; the proxy's origin is the bounds'.
    built = GetWindowRgn(target, windowRegion) == ERROR ||
            (OffsetRgn(windowRegion, windowRect.left - bounds.left, windowRect.top - bounds.top) !=
                 ERROR &&
             CombineRgn(shape, shape, windowRegion, RGN_AND) != ERROR);
  }
  if (windowRegion != nullptr) DeleteObject(windowRegion);
  if (!built && shape != nullptr) {
    DeleteObject(shape);
    shape = nullptr;
  }
  return shape;
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace cordane
