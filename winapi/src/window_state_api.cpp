// Styles, visibility, enabling, window data, layering and window regions of a window.
#include <algorithm>

#include "desktop.h"

using namespace winapi_impl;

namespace {

// The stored style leaves out WS_VISIBLE, so callers must get it from here: the default
// WS_OVERLAPPEDWINDOW (0x00CF0000) of a visible window reads as 0x10CF0000.
DWORD StyleOf(const WindowRecord& record) {
  return record.manage.style | (record.visible ? WS_VISIBLE : 0);
}

}  // namespace

BOOL IsIconic(HWND window) {
  return WithWindow(window, FALSE, [](WindowRecord& record) {
    return (record.manage.style & WS_MINIMIZE) != 0 ? TRUE : FALSE;
  });
}

BOOL IsWindowEnabled(HWND window) {
  return WithWindow(window, FALSE, [](WindowRecord& record) {
    return (record.manage.style & WS_DISABLED) == 0 ? TRUE : FALSE;
  });
}

// The result is the former state, not success: TRUE means the window was disabled before, and
// FALSE covers both an enabled and an unknown window.
BOOL EnableWindow(HWND window, BOOL enable) {
  return WithWindow(window, FALSE, [enable](WindowRecord& record) {
    const BOOL wasDisabled = (record.manage.style & WS_DISABLED) != 0;
    record.manage.style =
        enable ? record.manage.style & ~WS_DISABLED : record.manage.style | WS_DISABLED;
    return wasDisabled;
  });
}

// Returns whether the window was visible before.
BOOL ShowWindow(HWND window, int command) {
  return WithWindow(window, FALSE, [command](WindowRecord& record) {
    const BOOL wasVisible = record.visible;
    switch (command) {
      case SW_HIDE:
        // The minimised bit stays, so a window hidden while minimised is still iconic.
        record.visible = false;
        break;
      case SW_SHOWMINIMIZED:
      case SW_MINIMIZE:
      case SW_SHOWMINNOACTIVE:
        record.manage.style |= WS_MINIMIZE;
        record.visible = true;
        break;
      case SW_RESTORE:
      case SW_SHOWNORMAL:
        record.manage.style &= ~WS_MINIMIZE;
        record.visible = true;
        break;
      // Other commands, SW_SHOW among them, only make the window visible; a minimised window stays
      // minimised until it is restored.
      default:
        record.visible = true;
        break;
    }
    return wasVisible;
  });
}

int GetClassNameW(HWND window, LPWSTR name, int capacity) {
  if (name == nullptr || capacity <= 0) return Fail(ERROR_INSUFFICIENT_BUFFER, 0);
  return WithWindow(window, 0, [&](WindowRecord& record) {
    // The capacity counts the terminator: "Button" with capacity 4 gives "But" and returns 3.
    const int length = std::min<int>(static_cast<int>(record.className.size()), capacity - 1);
    // Going through unsigned char keeps a byte above 0x7F from being sign-extended into a wrong
    // wide character.
    for (int i = 0; i < length; ++i) name[i] = static_cast<unsigned char>(record.className[i]);
    name[length] = 0;
    return length;
  });
}

LONG_PTR GetWindowLongPtrW(HWND window, int index) {
  return WithWindow(window, LONG_PTR{0}, [index](WindowRecord& record) -> LONG_PTR {
    switch (index) {
      case GWL_STYLE:
        // Styles pass through the signed LONG, so with a 32-bit LONG a style holding WS_POPUP
        // (0x80000000) comes back negative.
        return static_cast<LONG>(StyleOf(record));
      case GWL_EXSTYLE:
        return static_cast<LONG>(record.manage.exStyle);
      case GWLP_USERDATA:
        return record.manage.userData;
      case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(record.manage.procedure);
      case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(record.manage.instance);
      case GWLP_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>(record.manage.owner);
      default:
        return Fail(ERROR_INVALID_PARAMETER, LONG_PTR{0});
    }
  });
}

// GWLP_HWNDPARENT of a top-level window is its owner, as on Windows.
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
  return WithWindow(window, LONG_PTR{0}, [index, value](WindowRecord& record) -> LONG_PTR {
    // Zero is a valid previous value, so the error is cleared first: a caller who gets 0 can check
    // the last error to tell success from failure.
    SetLastError(0);
    LONG_PTR previous;
    switch (index) {
      case GWL_STYLE:
        previous = static_cast<LONG>(StyleOf(record));
        // The new style is split: WS_VISIBLE goes to the record's flag and the rest to the stored
        // style. Keeping the bit in both places would let StyleOf report a hidden window as
        // visible.
        record.visible = (value & WS_VISIBLE) != 0;
        record.manage.style = static_cast<DWORD>(value) & ~WS_VISIBLE;
        return previous;
      case GWL_EXSTYLE:
        previous = static_cast<LONG>(record.manage.exStyle);
        record.manage.exStyle = static_cast<DWORD>(value);
        return previous;
      case GWLP_USERDATA:
        previous = record.manage.userData;
        record.manage.userData = value;
        return previous;
      case GWLP_HWNDPARENT:
        previous = reinterpret_cast<LONG_PTR>(record.manage.owner);
        // Stored without checking that the owner exists or that no cycle arises, which is why
        // GetAncestor bounds its walk and stops at a missing owner.
        record.manage.owner = reinterpret_cast<HWND>(value);
        return previous;
      // The procedure and the instance can be read with GetWindowLongPtrW but not set here, so
      // their indexes end in this failure.
      default:
        return Fail(ERROR_INVALID_PARAMETER, LONG_PTR{0});
    }
  });
}

BOOL SetLayeredWindowAttributes(HWND window, DWORD colorKey, BYTE alpha, DWORD flags) {
  return WithWindow(window, FALSE, [=](WindowRecord& record) {
    // The extended style must be set first, at creation or through GWL_EXSTYLE.
    if ((record.manage.exStyle & WS_EX_LAYERED) == 0) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    record.manage.layered = true;
    record.manage.colorKey = colorKey;
    record.manage.alpha = alpha;
    record.manage.layeredFlags = flags;
    return TRUE;
  });
}

BOOL GetLayeredWindowAttributes(HWND window, DWORD* colorKey, BYTE* alpha, DWORD* flags) {
  return WithWindow(window, FALSE, [=](WindowRecord& record) {
    // The style alone is not enough: until SetLayeredWindowAttributes has succeeded once there are
    // no attributes to report.
    if ((record.manage.exStyle & WS_EX_LAYERED) == 0 || !record.manage.layered) {
      return Fail(ERROR_INVALID_PARAMETER, FALSE);
    }
    // Each output is optional; null skips it.
    if (colorKey) *colorKey = record.manage.colorKey;
    if (alpha) *alpha = record.manage.alpha;
    if (flags) *flags = record.manage.layeredFlags;
    return TRUE;
  });
}

// The system owns the region from here on; the window's previous region is deleted.
int SetWindowRgn(HWND window, HRGN region, BOOL) {
  std::shared_ptr<Region> shape;
  if (region != nullptr) {
    // The region is only looked up here and taken after the window check below, so when either
    // check fails the caller still owns the region.
    if (!FindRegion(region)) return Fail(ERROR_INVALID_HANDLE, 0);
  }
  const BOOL exists = IsWindow(window);
  if (!exists) return Fail(ERROR_INVALID_WINDOW_HANDLE, 0);
  if (region != nullptr) shape = TakeRegion(region);
  return WithWindow(window, 0, [&](WindowRecord& record) {
    // A null region leaves shape empty, so this removes the window's region.
    record.manage.region = std::move(shape);
    return 1;
  });
}

// The caller supplies an existing region, whose contents are replaced by a copy; the window keeps
// its own shape.
int GetWindowRgn(HWND window, HRGN region) {
  auto target = FindRegion(region);
  if (!target) return Fail(ERROR_INVALID_HANDLE, ERROR);
  // The copied shared pointer keeps the shape alive even if SetWindowRgn replaces it before the
  // copy below.
  std::shared_ptr<Region> shape = WithWindow(
      window, std::shared_ptr<Region>(), [](WindowRecord& record) { return record.manage.region; });
  // Covers both an unknown window and a window without a region.
  if (!shape) return ERROR;
  *target = *shape;
  return target->Box(nullptr);
}
