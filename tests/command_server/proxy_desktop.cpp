#include "proxy_desktop.h"

#include "winapi/regions.h"

namespace cordane_test {

void ApplyWindowSpec(HWND window, const WindowSpec& spec) {
  if (!spec.region.empty()) {
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    for (const RECT& part : spec.region) {
      HRGN piece = CreateRectRgn(part.left, part.top, part.right, part.bottom);
      CombineRgn(shape, shape, piece, RGN_OR);
      DeleteObject(piece);
    }
    SetWindowRgn(window, shape, FALSE);
  }
  if (spec.alpha >= 0) {
    SetLayeredWindowAttributes(window, 0, static_cast<BYTE>(spec.alpha), LWA_ALPHA);
  }
  ShowWindow(window, spec.minimised ? SW_SHOWMINNOACTIVE : SW_SHOWNOACTIVATE);
  // Into its band, as a new window goes: topmost windows stay above the others.
  SetWindowPos(window, (spec.exStyle & WS_EX_TOPMOST) != 0 ? HWND_TOPMOST : HWND_TOP, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (spec.disabled) EnableWindow(window, FALSE);
}

}  // namespace cordane_test
