// The tests' and the demo host's control of the simulated desktop's windows.
#include <algorithm>
#include <cstring>

#include "desktop.h"
#include "winapi/process.h"

using winapi_impl::Desktop;
using winapi_impl::WindowRecord;
using winapi_impl::WithWindow;

namespace {

// A null or all-zero rectangle counts as not given. One such as {5, 5, 5, 5} has no area either
// but is taken as given.
bool IsEmpty(const RECT* rect) {
  return !rect || (rect->left == 0 && rect->top == 0 && rect->right == 0 && rect->bottom == 0);
}

// Returns a reference to one of its arguments, so the result must be used while both still live.
const RECT& ClientOrWhole(const RECT& window, const RECT* client) {
  return IsEmpty(client) ? window : *client;
}

}  // namespace

void WinSim_ResetDesktop(void) {
  Desktop& desktop = Desktop::Instance();
  auto lock = desktop.Lock();
  desktop.Reset();
}

void WinSim_SetScreenSize(int width, int height) {
  Desktop& desktop = Desktop::Instance();
  auto lock = desktop.Lock();
  desktop.screenWidth = width;
  desktop.screenHeight = height;
}

void WinSim_SetDesktopColour(WinSimPixel colour) {
  Desktop& desktop = Desktop::Instance();
  auto lock = desktop.Lock();
  desktop.desktopColour = colour;
}

// Zero or null fields get defaults: the current process, a fresh thread id, empty strings, and a
// client area equal to the whole window. A zeroed hidden field means visible.
HWND WinSim_CreateWindow(const WinSimWindow* window, WinSimPlace place) {
  if (!window) return winapi_impl::Fail(ERROR_INVALID_PARAMETER, nullptr);
  auto record = std::make_unique<WindowRecord>();
  record->processId = window->processId ? window->processId : GetCurrentProcessId();
  record->className = window->className ? window->className : "";
  record->title = window->title ? window->title : "";
  record->visible = !window->hidden;
  record->fillColour = window->fillColour;
  record->frameColour = window->frameColour;
  // The record is filled without the lock because nobody else can reach it before Add.
  record->SetRects(window->windowRect, ClientOrWhole(window->windowRect, &window->clientRect));
  Desktop& desktop = Desktop::Instance();
  auto lock = desktop.Lock();
  // Needs the lock already, as a generated id advances a counter of the desktop.
  record->threadId = window->threadId ? window->threadId : desktop.NewThreadId();
  return desktop.Add(std::move(record), place);
}

BOOL WinSim_DestroyWindow(HWND window) {
  Desktop& desktop = Desktop::Instance();
  auto lock = desktop.Lock();
  return desktop.Remove(window) ? TRUE : winapi_impl::Fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
}

BOOL WinSim_SetWindowPlace(HWND window, WinSimPlace place) {
  Desktop& desktop = Desktop::Instance();
  auto lock = desktop.Lock();
  return desktop.Place(window, place) ? TRUE
                                      : winapi_impl::Fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
}

// A missing client rectangle makes the whole window client area; the previous client area is not
// kept.
BOOL WinSim_MoveWindow(HWND window, const RECT* windowRect, const RECT* clientRect) {
  if (!windowRect) return winapi_impl::Fail(ERROR_INVALID_PARAMETER, FALSE);
  return WithWindow(window, FALSE, [&](WindowRecord& record) {
    record.SetRects(*windowRect, ClientOrWhole(*windowRect, clientRect));
    return TRUE;
  });
}

BOOL WinSim_ShowWindow(HWND window, BOOL visible) {
  return WithWindow(window, FALSE, [visible](WindowRecord& record) {
    record.visible = visible != FALSE;
    return TRUE;
  });
}

BOOL WinSim_SetWindowTitle(HWND window, const char* title) {
  return WithWindow(window, FALSE, [title](WindowRecord& record) {
    record.title = title ? title : "";
    return TRUE;
  });
}

// The area is in client coordinates and is cut to the client area; null paints all of it.
BOOL WinSim_PaintWindow(HWND window, const RECT* area, WinSimPixel colour) {
  return WithWindow(window, FALSE, [area, colour](WindowRecord& record) {
    LONG width = record.ClientWidth();
    LONG height = record.ClientHeight();
    RECT all{0, 0, width, height};
    const RECT& wanted = area ? *area : all;
    LONG left = std::clamp<LONG>(wanted.left, 0, width);
    // Clamping from left rather than 0 keeps the range from running backwards. In a client 100
    // wide, -10 to 30 paints 0 to 30, while 120 to 150 becomes 100 to 100 and paints nothing.
    LONG right = std::clamp<LONG>(wanted.right, left, width);
    LONG top = std::clamp<LONG>(wanted.top, 0, height);
    LONG bottom = std::clamp<LONG>(wanted.bottom, top, height);
    for (LONG row = top; row < bottom; ++row) {
      // Pixels are stored row by row without padding, so row 2 of a client 100 wide starts at
      // index 200.
      auto first = record.pixels.begin() + static_cast<size_t>(row) * width;
      std::fill(first + left, first + right, colour);
    }
    return TRUE;
  });
}

// Copies the image to the client area's top left corner. A larger image is cropped; a smaller one
// leaves the remaining pixels as they were.
BOOL WinSim_SetWindowPixels(HWND window, const WinSimPixel* pixels, int width, int height) {
  if (!pixels || width < 0 || height < 0) return winapi_impl::Fail(ERROR_INVALID_PARAMETER, FALSE);
  return WithWindow(window, FALSE, [=](WindowRecord& record) {
    LONG clientWidth = record.ClientWidth();
    LONG rows = std::min<LONG>(height, record.ClientHeight());
    LONG columns = std::min<LONG>(width, clientWidth);
    for (LONG row = 0; row < rows; ++row) {
      // Source and target step by their own widths: a 300 wide image on a 200 wide client copies
      // 200 pixels a row, advancing 300 in the source and 200 in the record.
      std::copy_n(pixels + static_cast<size_t>(row) * width, columns,
                  record.pixels.begin() + static_cast<size_t>(row) * clientWidth);
    }
    return TRUE;
  });
}

BOOL WinSim_GetWindowPixel(HWND window, int x, int y, WinSimPixel* pixel) {
  if (!pixel) return winapi_impl::Fail(ERROR_INVALID_PARAMETER, FALSE);
  return WithWindow(window, FALSE, [=](WindowRecord& record) {
    // A point outside the client area gives FALSE without setting an error code here, and leaves
    // the caller's pixel untouched.
    if (x < 0 || y < 0 || x >= record.ClientWidth() || y >= record.ClientHeight()) return FALSE;
    *pixel = record.pixels[static_cast<size_t>(y) * record.ClientWidth() + x];
    return TRUE;
  });
}
