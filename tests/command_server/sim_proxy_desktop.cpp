// The test desktop on the simulation.
#include "proxy_desktop.h"
#include "winapi/sim/window_management.h"

namespace cordane_test {
namespace {

// Windows 10 draws resize borders outside the visible frame on the left, right and bottom.
constexpr RECT kFrameInset{7, 0, 7, 7};

class SimProxyDesktop final : public ProxyDesktop {
 public:
  HWND MakeWindow(const WindowSpec& spec) override {
    WinSimWindow description{};
    description.className = spec.className;
    description.windowRect = spec.rect;
    HWND window = WinSim_CreateWindow(&description, WinSimOnTop);
    SetWindowLongPtrW(window, GWL_STYLE, spec.style | WS_VISIBLE);
    SetWindowLongPtrW(window, GWL_EXSTYLE, spec.exStyle & ~WS_EX_TOPMOST);
    SetWindowLongPtrW(window, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(spec.owner));
    ApplyWindowSpec(window, spec);
    WinSim_SetFrameInset(window, &kFrameInset);
    return window;
  }

  void SetAnswering(HWND window, bool answering) override {
    WinSim_SetAnswering(window, answering ? TRUE : FALSE);
  }

  void MoveWindow(HWND window, const RECT& rect) override {
    WinSim_MoveWindow(window, &rect, nullptr);
  }

  void DestroyWindow(HWND window) override { WinSim_DestroyWindow(window); }

  RECT FrameBounds(HWND window) override {
    RECT rect{};
    GetWindowRect(window, &rect);
    return RECT{rect.left + kFrameInset.left, rect.top + kFrameInset.top,
                rect.right - kFrameInset.right, rect.bottom - kFrameInset.bottom};
  }

  bool Cloak(HWND window) override {
    return WinSim_SetCloaked(window, 1 /* DWM_CLOAKED_APP */) != FALSE;
  }

  void Click(POINT point) override { WinSim_Click(point.x, point.y); }

  std::vector<POINT> TakeClicks(HWND window) override {
    std::vector<POINT> clicks;
    WinSimMessage messages[64];
    const int count = WinSim_TakePostedMessages(window, messages, 64);
    for (int i = 0; i < count; ++i) {
      if (messages[i].message != WM_LBUTTONDOWN) continue;
      clicks.push_back(POINT{static_cast<short>(LOWORD(messages[i].lParam)),
                             static_cast<short>(HIWORD(messages[i].lParam))});
    }
    return clicks;
  }

  int SentCount(HWND window) override { return WinSim_SentMessageCount(window); }

  int LiveRegions() override { return WinSim_LiveRegionCount(); }

  bool WaitForPause(DWORD threadId) override {
    // A wait of 60 ms or more follows a pass; the pump's shorter waits come between.
    return WinSim_WaitForMessageWait(threadId, 60, 5000) != FALSE;
  }
};

}  // namespace

std::unique_ptr<ProxyDesktop> ProxyDesktop::Create() { return std::make_unique<SimProxyDesktop>(); }

}  // namespace cordane_test
