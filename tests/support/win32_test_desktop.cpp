// The test desktop over real windows: frameless popups owned by a thread of their own that pumps
// their messages, so that PrintWindow's WM_PRINTCLIENT from a capture thread is answered.
// PrintWindow gets what the window draws for WM_PRINTCLIENT; Windows' PW_RENDERFULLCONTENT can do
// more (it renders through the compositor), which these windows do not need.
#include <windows.h>

#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "test_desktop.h"
#include "wait_until.h"

namespace test_support {
namespace {

constexpr UINT kRunTask = WM_APP + 1;
constexpr wchar_t kClassName[] = L"TestDesktopWindow";

struct Painted {
  RECT area;
  uint32_t colour;  // 0x00RRGGBB
};

struct WindowState {
  std::vector<Painted> paint;  // the base colour first, then each Paint in order
  std::vector<ReceivedMessage> received;
};

std::mutex stateMutex;
std::map<HWND, WindowState> states;

void Draw(HWND window, HDC dc) {
  std::vector<Painted> paint;
  {
    std::lock_guard lock(stateMutex);
    paint = states[window].paint;
  }
  RECT client{};
  GetClientRect(window, &client);
  for (const Painted& part : paint) {
    RECT area{};
    IntersectRect(&area, &part.area, &client);
    HBRUSH brush = CreateSolidBrush(
        RGB((part.colour >> 16) & 0xFF, (part.colour >> 8) & 0xFF, part.colour & 0xFF));
    FillRect(dc, &area, brush);
    DeleteObject(brush);
  }
}

bool IsInput(UINT message) {
  return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || message == WM_KEYDOWN ||
         message == WM_KEYUP;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsInput(message)) {
    std::lock_guard lock(stateMutex);
    states[window].received.push_back({message, wParam, lParam});
    return 0;
  }
  switch (message) {
    case WM_PRINTCLIENT:
      Draw(window, reinterpret_cast<HDC>(wParam));
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      Draw(window, dc);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

class Win32TestDesktop final : public TestDesktop {
 public:
  Win32TestDesktop() {
    std::promise<DWORD> started;
    ui = std::thread([&started] {
      MSG message;
      PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // makes the thread's queue
      WNDCLASSW windowClass{};
      windowClass.lpfnWndProc = WindowProc;
      windowClass.hInstance = GetModuleHandleW(nullptr);
      windowClass.lpszClassName = kClassName;
      RegisterClassW(&windowClass);
      started.set_value(GetCurrentThreadId());
      while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.hwnd == nullptr && message.message == kRunTask) {
          (*reinterpret_cast<std::function<void()>*>(message.lParam))();
          continue;
        }
        DispatchMessageW(&message);
      }
    });
    uiThread = started.get_future().get();
  }

  ~Win32TestDesktop() override {
    PostThreadMessageW(uiThread, WM_QUIT, 0, 0);
    ui.join();
  }

  HWND MakeWindow(const std::string& title, const RECT& clientRect, uint32_t colour) override {
    HWND window = nullptr;
    OnUi([&] {
      window = CreateWindowExA(0, "TestDesktopWindow", title.c_str(), WS_POPUP, clientRect.left,
                               clientRect.top, clientRect.right - clientRect.left,
                               clientRect.bottom - clientRect.top, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
      {
        std::lock_guard lock(stateMutex);
        states[window].paint.push_back({RECT{0, 0, 1 << 16, 1 << 16}, colour});
      }
      ShowWindow(window, SW_SHOWNOACTIVATE);
      SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    });
    return window;
  }

  HWND MakeForeignWindow(DWORD, const std::string&, const std::string&, const RECT&,
                         uint32_t) override {
    return nullptr;  // a window of another process would need a process of our own making
  }

  void Paint(HWND window, const RECT& area, uint32_t colour) override {
    {
      std::lock_guard lock(stateMutex);
      states[window].paint.push_back({area, colour});
    }
    OnUi([window] { InvalidateRect(window, nullptr, FALSE); });
  }

  void ResizeClient(HWND window, int width, int height) override {
    OnUi([=] {
      SetWindowPos(window, nullptr, 0, 0, width, height,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    });
  }

  void Destroy(HWND window) override {
    OnUi([window] { DestroyWindow(window); });
  }

  std::vector<ReceivedMessage> Received(HWND window, size_t count) override {
    auto received = [window] {
      std::lock_guard lock(stateMutex);
      return states[window].received;
    };
    WaitUntil([&] { return received().size() >= count; });
    return received();
  }

  bool ScreenReadable() const override {
    // Wine's display driver without a screen answers BitBlt from the screen with failure.
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 1, 1);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    const BOOL copied = BitBlt(memory, 0, 0, 1, 1, screen, 0, 0, SRCCOPY);
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return copied != FALSE;
  }

 private:
  // Runs task on the windows' thread and waits for it.
  void OnUi(std::function<void()> task) {
    std::promise<void> done;
    std::function<void()> run = [&] {
      task();
      done.set_value();
    };
    PostThreadMessageW(uiThread, kRunTask, 0, reinterpret_cast<LPARAM>(&run));
    done.get_future().wait();
  }

  std::thread ui;
  DWORD uiThread = 0;
};

}  // namespace

std::unique_ptr<TestDesktop> MakeTestDesktop() { return std::make_unique<Win32TestDesktop>(); }

}  // namespace test_support
