// The window manager's attributes of a window: its visible frame and whether it is cloaked.
#include <atomic>

#include "desktop.h"
#include "winapi/dwm.h"
#include "winapi/sim/window_management.h"

using namespace winapi_impl;

namespace {

std::atomic<bool> windowManagerPresent{true};

constexpr HRESULT kInvalidHandle = static_cast<HRESULT>(0x80070006L);  // E_HANDLE

}  // namespace

// Answers with HRESULTs and leaves the thread's last error alone, which is why it finds the record
// itself instead of through WithWindow. The size must match the attribute's type exactly.
HRESULT DwmGetWindowAttribute(HWND window, DWORD attribute, LPVOID value, DWORD size) {
  if (!windowManagerPresent.load()) return E_NOTIMPL;
  if (value == nullptr) return E_POINTER;
  Desktop& desktop = Desktop::Instance();
  auto lock = desktop.Lock();
  WindowRecord* record = desktop.Find(window);
  if (!record) return kInvalidHandle;
  switch (attribute) {
    case DWMWA_EXTENDED_FRAME_BOUNDS: {
      if (size != sizeof(RECT)) return E_INVALIDARG;
      // The inset holds a distance for each side, not coordinates. An outer {100, 100, 500, 400}
      // with inset {8, 0, 8, 8} gives {108, 100, 492, 392}.
      const RECT& inset = record->manage.frameInset;
      const RECT& outer = record->windowRect;
      *static_cast<RECT*>(value) = RECT{outer.left + inset.left, outer.top + inset.top,
                                        outer.right - inset.right, outer.bottom - inset.bottom};
      return S_OK;
    }
    case DWMWA_CLOAKED:
      if (size != sizeof(DWORD)) return E_INVALIDARG;
      *static_cast<DWORD*>(value) = record->manage.cloaked;
      return S_OK;
    default:
      return E_INVALIDARG;
  }
}

// Once cleared, attribute queries return E_NOTIMPL before any argument is checked.
void WinSim_SetWindowManagerPresent(BOOL present) { windowManagerPresent.store(present != FALSE); }
