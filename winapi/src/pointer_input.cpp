// The foreground window, and clicks that reach the topmost window under the point.
#include <algorithm>
#include <cstdint>
#include <mutex>

#include "desktop.h"
#include "message_queue.h"
#include "winapi/sim/window_management.h"

using namespace winapi_impl;

namespace {

HWND foreground = nullptr;  // guarded by the desktop's lock

constexpr DWORD kClickAnswerMs = 5000;

bool Holds(const WindowRecord& record, POINT point) {
  const RECT& rect = record.windowRect;
  if (!record.visible || point.x < rect.left || point.x >= rect.right || point.y < rect.top ||
      point.y >= rect.bottom) {
    return false;
  }
  return !record.manage.region ||
         record.manage.region->Contains(point.x - rect.left, point.y - rect.top);
}

struct Hit {
  HWND window = nullptr;
  bool served = false;  // a thread serves it and its procedure decides
  bool enabled = true;
  RECT rect{};
};

std::vector<Hit> WindowsUnder(POINT point) {
  std::vector<Hit> hits;
  Desktop& desktop = Desktop::Instance();
  auto lock = desktop.Lock();
  for (const auto& record : desktop.ZOrder()) {
    if (!Holds(*record, point)) continue;
    hits.push_back(Hit{record->handle, record->manage.queue != nullptr,
                       (record->manage.style & WS_DISABLED) == 0, record->windowRect});
  }
  return hits;
}

LRESULT Ask(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT fallback) {
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_BLOCK, kClickAnswerMs, &answer)) {
    return fallback;
  }
  return static_cast<LRESULT>(answer);
}

void Activate(HWND window) {
  Desktop& desktop = Desktop::Instance();
  auto lock = desktop.Lock();
  foreground = window;
}

// The click moves the cursor there first, as a mouse would: through SendInput, whose absolute
// values map back onto the pixel itself.
void MoveCursor(POINT point) {
  int width = 0;
  int height = 0;
  {
    Desktop& desktop = Desktop::Instance();
    auto lock = desktop.Lock();
    width = std::max(desktop.screenWidth, 1);
    height = std::max(desktop.screenHeight, 1);
  }
  auto normalise = [](LONG pixel, int size) {
    return static_cast<LONG>((int64_t{pixel} * 65536 + size - 1) / size);
  };
  INPUT move{};
  move.type = INPUT_MOUSE;
  move.mi.dx = normalise(point.x, width);
  move.mi.dy = normalise(point.y, height);
  move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &move, sizeof move);
}

HWND Foreground() {
  Desktop& desktop = Desktop::Instance();
  auto lock = desktop.Lock();
  return desktop.Find(foreground) ? foreground : nullptr;
}

}  // namespace

HWND GetForegroundWindow(void) { return Foreground(); }

// As Windows does: hit-testing passes over windows that answer HTTRANSPARENT, a disabled window
// takes no click, and a window that is not yet active is asked by WM_MOUSEACTIVATE whether it
// becomes active and whether the click is eaten.
HWND WinSim_Click(int x, int y) {
  const POINT point{x, y};
  const LPARAM screenPoint = MAKELPARAM(x, y);
  MoveCursor(point);
  for (const Hit& hit : WindowsUnder(point)) {
    LRESULT hitTest = HTCLIENT;
    if (hit.served) {
      hitTest = Ask(hit.window, WM_NCHITTEST, 0, screenPoint, HTNOWHERE);
      if (hitTest == HTTRANSPARENT) continue;
    }
    if (!hit.enabled) return hit.window;
    bool eaten = false;
    if (hit.served && Foreground() != hit.window) {
      const LRESULT activation =
          Ask(hit.window, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(hit.window),
              MAKELPARAM(hitTest, WM_LBUTTONDOWN), MA_ACTIVATE);
      if (activation == MA_ACTIVATE || activation == MA_ACTIVATEANDEAT) Activate(hit.window);
      eaten = activation == MA_ACTIVATEANDEAT || activation == MA_NOACTIVATEANDEAT;
    } else if (!hit.served) {
      Activate(hit.window);
    }
    if (!eaten) {
      const LPARAM clientPoint = MAKELPARAM(x - hit.rect.left, y - hit.rect.top);
      PostMessageW(hit.window, WM_LBUTTONDOWN, 0x0001 /* MK_LBUTTON */, clientPoint);
      PostMessageW(hit.window, WM_LBUTTONUP, 0, clientPoint);
    }
    return hit.window;
  }
  return nullptr;
}
