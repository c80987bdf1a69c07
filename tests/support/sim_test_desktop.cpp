// The test desktop over the simulation: windows without a frame, messages read from their queues.
#include "test_desktop.h"
#include "wait_until.h"
#include "winapi/sim/desktop.h"

namespace test_support {
namespace {

class SimTestDesktop final : public TestDesktop {
 public:
  HWND MakeWindow(const std::string& title, const RECT& clientRect, uint32_t colour) override {
    return MakeForeignWindow(0, "", title, clientRect, colour);
  }

  HWND MakeForeignWindow(DWORD processId, const std::string& imagePath, const std::string& title,
                         const RECT& clientRect, uint32_t colour) override {
    if (processId) WinSim_SetProcessImagePath(processId, imagePath.c_str());
    WinSimWindow window{};
    window.processId = processId;
    window.title = title.c_str();
    window.windowRect = clientRect;
    window.fillColour = colour;
    return WinSim_CreateWindow(&window, WinSimOnTop);
  }

  void Paint(HWND window, const RECT& area, uint32_t colour) override {
    WinSim_PaintWindow(window, &area, colour);
  }

  void ResizeClient(HWND window, int width, int height) override {
    RECT rect{};
    GetWindowRect(window, &rect);
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
    WinSim_MoveWindow(window, &rect, nullptr);
  }

  void Destroy(HWND window) override { WinSim_DestroyWindow(window); }

  std::vector<ReceivedMessage> Received(HWND window, size_t count) override {
    std::vector<ReceivedMessage> messages;
    WaitUntil([&] {
      WinSimMessage batch[64];
      int taken = WinSim_TakePostedMessages(window, batch, 64);
      for (int i = 0; i < taken; ++i) {
        messages.push_back({batch[i].message, batch[i].wParam, batch[i].lParam});
      }
      return messages.size() >= count;
    });
    return messages;
  }

  bool ScreenReadable() const override { return true; }
};

}  // namespace

std::unique_ptr<TestDesktop> MakeTestDesktop() { return std::make_unique<SimTestDesktop>(); }

}  // namespace test_support
