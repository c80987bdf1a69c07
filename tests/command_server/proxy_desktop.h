// The desktop that the busy-proxy tests drive: editor windows that stop answering, on the simulated
// desktop on Linux and as real windows under Wine. Tests read what they check through the Windows
// API itself, the same on both.
#pragma once

#include <memory>
#include <vector>

#include "winapi/window_manager.h"

namespace cordane_test {

// A top-level window of this process.
struct WindowSpec {
  RECT rect{200, 150, 1000, 750};
  const char* className = "UnityContainerWndClass";
  DWORD style = WS_OVERLAPPEDWINDOW;  // shown, whatever the style says
  DWORD exStyle = 0;
  HWND owner = nullptr;
  std::vector<RECT> region{};  // window region in window coordinates; empty: none
  int alpha = -1;              // layered alpha (with WS_EX_LAYERED); -1: attributes never set
  bool minimised = false;
  bool disabled = false;
};

class ProxyDesktop {
 public:
  static std::unique_ptr<ProxyDesktop> Create();
  virtual ~ProxyDesktop() = default;

  // On top of the z-order, answering messages.
  virtual HWND MakeWindow(const WindowSpec& spec) = 0;
  // A window that stops answering lets every message sent to it time out.
  virtual void SetAnswering(HWND window, bool answering) = 0;
  virtual void MoveWindow(HWND window, const RECT& rect) = 0;
  virtual void DestroyWindow(HWND window) = 0;
  // What the window manager shows of the window: where a proxy must lie.
  virtual RECT FrameBounds(HWND window) = 0;
  // False where windows cannot be cloaked.
  virtual bool Cloak(HWND window) = 0;
  // A left click at a screen point; done when it has been delivered or eaten.
  virtual void Click(POINT point) = 0;
  // Left-button presses that reached an answering window, in client coordinates, oldest first.
  virtual std::vector<POINT> TakeClicks(HWND window) = 0;
  // Messages a window has been sent so far; an unanswering one counts only where the desktop can
  // see that (-1 where not).
  virtual int SentCount(HWND window) = 0;
  // GDI regions made and not yet deleted or handed to a window; -1 where that cannot be seen.
  virtual int LiveRegions() = 0;
  // Returns as the thread begins to wait for its next pass, with most of the pause ahead; false
  // where that cannot be seen.
  virtual bool WaitForPause(DWORD threadId) = 0;
};

// Gives a new window the region, layering, state and z-order band of its spec, from the thread that
// serves it.
void ApplyWindowSpec(HWND window, const WindowSpec& spec);

}  // namespace cordane_test
