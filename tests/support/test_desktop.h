// The desktop that window tests run on: windows they make, paint and read back. The simulation
// implements it on Linux and real windows on Windows, so one test checks both our code and the
// simulation against a real implementation of the API.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "winapi/window.h"

namespace test_support {

struct ReceivedMessage {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool operator==(const ReceivedMessage&) const = default;
};

class TestDesktop {
 public:
  virtual ~TestDesktop() = default;

  // A visible top-level window of this process, topmost, its client area at clientRect on the
  // screen and painted colour (0x00RRGGBB).
  virtual HWND MakeWindow(const std::string& title, const RECT& clientRect, uint32_t colour) = 0;
  // The same for another process with that executable path; null where the desktop cannot.
  virtual HWND MakeForeignWindow(DWORD processId, const std::string& imagePath,
                                 const std::string& title, const RECT& clientRect,
                                 uint32_t colour) = 0;
  virtual void Paint(HWND window, const RECT& area, uint32_t colour) = 0;  // client coordinates
  virtual void ResizeClient(HWND window, int width, int height) = 0;
  virtual void Destroy(HWND window) = 0;
  // The mouse and key messages that reached the window, oldest first, once count have (or the
  // wait ended).
  virtual std::vector<ReceivedMessage> Received(HWND window, size_t count) = 0;
  // BitBlt from the screen shows the windows (not so on a display without a screen).
  virtual bool ScreenReadable() const = 0;
};

std::unique_ptr<TestDesktop> MakeTestDesktop();

}  // namespace test_support
