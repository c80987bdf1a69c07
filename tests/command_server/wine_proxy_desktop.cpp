// The test desktop with real windows, for the Windows build run under Wine. Each window has a
// helper thread of its own that serves it; a window stops answering when its thread stops pumping.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "proxy_desktop.h"

namespace cordane_test {
namespace {

class WindowThread {
 public:
  explicit WindowThread(const WindowSpec& spec) : spec(spec) {
    thread = std::thread([this] { Serve(); });
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return window != nullptr || failed; });
  }

  ~WindowThread() {
    if (window) {
      SetAnswering(true);
      Run([this] {
        ::DestroyWindow(window);
        ending = true;
      });
    }
    thread.join();
    for (HANDLE event : {wake, unblock}) CloseHandle(event);
  }

  HWND Window() const { return window; }

  // Runs task on the window's thread and waits for it; the thread must be answering.
  void Run(std::function<void()> task) {
    bool done = false;
    {
      std::lock_guard lock(mutex);
      tasks.push_back([&, task] {
        task();
        std::lock_guard inner(mutex);
        done = true;
        changed.notify_all();
      });
    }
    SetEvent(wake);
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return done; });
  }

  void SetAnswering(bool answering) {
    if (answering == !blocked) return;
    if (answering) {
      blocked = false;
      SetEvent(unblock);
      return;
    }
    // The thread sits in a plain wait, serving no message, until it is let go.
    Run([this] { blocked = true; });
    std::lock_guard lock(mutex);
    tasks.push_back([this] {
      WaitForSingleObject(unblock, INFINITE);
      ResetEvent(unblock);
    });
    SetEvent(wake);
  }

  bool Blocked() const { return blocked; }

  std::vector<POINT> TakeClicks() {
    // Whatever input is queued is handled first.
    Run([] {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    });
    std::lock_guard lock(mutex);
    return std::exchange(clicks, {});
  }

  int SentCount() {
    std::lock_guard lock(mutex);
    return sent;
  }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<WindowThread*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && message == WM_NULL) {
      std::lock_guard lock(self->mutex);
      ++self->sent;
    }
    if (self && message == WM_LBUTTONDOWN) {
      std::lock_guard lock(self->mutex);
      self->clicks.push_back(
          POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  HWND Make() {
    const std::wstring className(spec.className, spec.className + strlen(spec.className));
    WNDCLASSW description{};
    description.lpfnWndProc = Procedure;
    description.hInstance = GetModuleHandleW(nullptr);
    description.lpszClassName = className.c_str();
    RegisterClassW(&description);  // a second window of the class finds it registered
    const RECT& r = spec.rect;
    HWND made = CreateWindowExW(spec.exStyle, className.c_str(), L"", spec.style, r.left, r.top,
                                r.right - r.left, r.bottom - r.top, spec.owner, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    if (!made) return nullptr;
    SetWindowLongPtrW(made, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ApplyWindowSpec(made, spec);
    return made;
  }

  void Serve() {
    HWND made = Make();
    {
      std::lock_guard lock(mutex);
      window = made;
      failed = made == nullptr;
      changed.notify_all();
    }
    while (made && !ending) {
      MsgWaitForMultipleObjects(1, &wake, FALSE, INFINITE, QS_ALLINPUT);
      for (;;) {
        std::function<void()> task;
        {
          std::lock_guard lock(mutex);
          if (tasks.empty()) break;
          task = std::move(tasks.front());
          tasks.pop_front();
        }
        task();
      }
      MSG message;
      while (!ending && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageW(&message);
      }
    }
  }

  const WindowSpec spec;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::function<void()>> tasks;
  std::vector<POINT> clicks;
  int sent = 0;
  HWND window = nullptr;
  bool failed = false;
  bool ending = false;  // the window's thread alone
  std::atomic<bool> blocked{false};
  HANDLE wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE unblock = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread thread;
};

class WineProxyDesktop final : public ProxyDesktop {
 public:
  // Every window answers again before any goes: destroying an owner waits for its owned windows'
  // threads. The newest goes first.
  ~WineProxyDesktop() override {
    for (auto& thread : threads) thread->SetAnswering(true);
    while (!threads.empty()) threads.pop_back();
  }

  HWND MakeWindow(const WindowSpec& spec) override {
    auto thread = std::make_unique<WindowThread>(spec);
    HWND window = thread->Window();
    if (window) threads.push_back(std::move(thread));
    return window;
  }

  void SetAnswering(HWND window, bool answering) override { Of(window).SetAnswering(answering); }

  void MoveWindow(HWND window, const RECT& rect) override {
    Of(window).Run([&] {
      SetWindowPos(window, nullptr, rect.left, rect.top, rect.right - rect.left,
                   rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
    });
  }

  void DestroyWindow(HWND window) override { threads.erase(Position(window)); }

  // Wine has no window manager to ask: the frame is the window rectangle.
  RECT FrameBounds(HWND window) override {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
  }

  bool Cloak(HWND) override { return false; }

  void Click(POINT point) override {
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    // The normalised value that maps back onto the pixel itself.
    auto normalise = [](LONG pixel, int size) {
      return static_cast<LONG>((static_cast<int64_t>(pixel) * 65536 + size - 1) / size);
    };
    INPUT inputs[3] = {};
    for (INPUT& input : inputs) input.type = INPUT_MOUSE;
    inputs[0].mi.dx = normalise(point.x, width);
    inputs[0].mi.dy = normalise(point.y, height);
    inputs[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(3, inputs, sizeof(INPUT));
  }

  std::vector<POINT> TakeClicks(HWND window) override { return Of(window).TakeClicks(); }

  int SentCount(HWND window) override {
    WindowThread& thread = Of(window);
    return thread.Blocked() ? -1 : thread.SentCount();
  }

  int LiveRegions() override { return -1; }

  bool WaitForPause(DWORD) override { return false; }

 private:
  std::vector<std::unique_ptr<WindowThread>>::iterator Position(HWND window) {
    return std::find_if(threads.begin(), threads.end(),
                        [window](const auto& thread) { return thread->Window() == window; });
  }
  WindowThread& Of(HWND window) { return **Position(window); }

  std::vector<std::unique_ptr<WindowThread>> threads;  // oldest first
};

}  // namespace

std::unique_ptr<ProxyDesktop> ProxyDesktop::Create() {
  return std::make_unique<WineProxyDesktop>();
}

}  // namespace cordane_test
