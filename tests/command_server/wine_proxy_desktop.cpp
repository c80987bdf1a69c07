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
  explicit WindowThread(const WindowSpec& spec) : spec_(spec) {
    thread_ = std::thread([this] { Serve(); });
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return window_ != nullptr || failed_; });
  }

  ~WindowThread() {
    if (window_) {
      SetAnswering(true);
      Run([this] {
        ::DestroyWindow(window_);
        ending_ = true;
      });
    }
    thread_.join();
    for (HANDLE event : {wake_, unblock_}) CloseHandle(event);
  }

  HWND Window() const { return window_; }

  // Runs task on the window's thread and waits for it; the thread must be answering.
  void Run(std::function<void()> task) {
    bool done = false;
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back([&, task] {
        task();
        std::lock_guard inner(mutex_);
        done = true;
        changed_.notify_all();
      });
    }
    SetEvent(wake_);
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return done; });
  }

  void SetAnswering(bool answering) {
    if (answering == !blocked_) return;
    if (answering) {
      blocked_ = false;
      SetEvent(unblock_);
      return;
    }
    // The thread sits in a plain wait, serving no message, until it is let go.
    Run([this] { blocked_ = true; });
    std::lock_guard lock(mutex_);
    tasks_.push_back([this] {
      WaitForSingleObject(unblock_, INFINITE);
      ResetEvent(unblock_);
    });
    SetEvent(wake_);
  }

  bool Blocked() const { return blocked_; }

  std::vector<POINT> TakeClicks() {
    // Whatever input is queued is handled first.
    Run([] {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    });
    std::lock_guard lock(mutex_);
    return std::exchange(clicks_, {});
  }

  int SentCount() {
    std::lock_guard lock(mutex_);
    return sent_;
  }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<WindowThread*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && message == WM_NULL) {
      std::lock_guard lock(self->mutex_);
      ++self->sent_;
    }
    if (self && message == WM_LBUTTONDOWN) {
      std::lock_guard lock(self->mutex_);
      self->clicks_.push_back(
          POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  HWND Make() {
    const std::wstring className(spec_.className, spec_.className + strlen(spec_.className));
    WNDCLASSW description{};
    description.lpfnWndProc = Procedure;
    description.hInstance = GetModuleHandleW(nullptr);
    description.lpszClassName = className.c_str();
    RegisterClassW(&description);  // a second window of the class finds it registered
    const RECT& r = spec_.rect;
    HWND window = CreateWindowExW(spec_.exStyle, className.c_str(), L"", spec_.style, r.left, r.top,
                                  r.right - r.left, r.bottom - r.top, spec_.owner, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (!window) return nullptr;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ApplyWindowSpec(window, spec_);
    return window;
  }

  void Serve() {
    HWND window = Make();
    {
      std::lock_guard lock(mutex_);
      window_ = window;
      failed_ = window == nullptr;
      changed_.notify_all();
    }
    while (window && !ending_) {
      MsgWaitForMultipleObjects(1, &wake_, FALSE, INFINITE, QS_ALLINPUT);
      for (;;) {
        std::function<void()> task;
        {
          std::lock_guard lock(mutex_);
          if (tasks_.empty()) break;
          task = std::move(tasks_.front());
          tasks_.pop_front();
        }
        task();
      }
      MSG message;
      while (!ending_ && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageW(&message);
      }
    }
  }

  const WindowSpec spec_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> tasks_;
  std::vector<POINT> clicks_;
  int sent_ = 0;
  HWND window_ = nullptr;
  bool failed_ = false;
  bool ending_ = false;  // the window's thread alone
  std::atomic<bool> blocked_{false};
  HANDLE wake_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE unblock_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread thread_;
};

class WineProxyDesktop final : public ProxyDesktop {
 public:
  // Every window answers again before any goes: destroying an owner waits for its owned windows'
  // threads. The newest goes first.
  ~WineProxyDesktop() override {
    for (auto& thread : threads_) thread->SetAnswering(true);
    while (!threads_.empty()) threads_.pop_back();
  }

  HWND MakeWindow(const WindowSpec& spec) override {
    auto thread = std::make_unique<WindowThread>(spec);
    HWND window = thread->Window();
    if (window) threads_.push_back(std::move(thread));
    return window;
  }

  void SetAnswering(HWND window, bool answering) override { Of(window).SetAnswering(answering); }

  void MoveWindow(HWND window, const RECT& rect) override {
    Of(window).Run([&] {
      SetWindowPos(window, nullptr, rect.left, rect.top, rect.right - rect.left,
                   rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
    });
  }

  void DestroyWindow(HWND window) override { threads_.erase(Position(window)); }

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
    return std::find_if(threads_.begin(), threads_.end(),
                        [window](const auto& thread) { return thread->Window() == window; });
  }
  WindowThread& Of(HWND window) { return **Position(window); }

  std::vector<std::unique_ptr<WindowThread>> threads_;  // oldest first
};

}  // namespace

std::unique_ptr<ProxyDesktop> ProxyDesktop::Create() {
  return std::make_unique<WineProxyDesktop>();
}

}  // namespace cordane_test
