// Messages between threads: a window whose thread stops pumping times out its senders, and one
// whose thread ends takes its window with it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "winapi/modules.h"
#include "winapi/sync.h"
#include "winapi/window_manager.h"

namespace {

constexpr UINT kAsk = WM_USER + 1;

LRESULT CALLBACK Answer(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kAsk) return 42;
  return DefWindowProcW(window, message, wParam, lParam);
}

// A thread with one window that pumps only while allowed to.
class WindowThread {
 public:
  WindowThread() {
    thread = std::thread([this] { Run(); });
    WaitForSingleObject(ready, 5000);
  }
  ~WindowThread() {
    SetEvent(end);
    thread.join();
    for (HANDLE event : {ready, pump, end}) CloseHandle(event);
  }
  HWND Window() const { return window; }
  void Pump() { SetEvent(pump); }

 private:
  void Run() {
    WNDCLASSW description{};
    description.lpfnWndProc = Answer;
    description.lpszClassName = L"WindowMessagesTest";
    RegisterClassW(&description);
    window = CreateWindowExW(0, L"WindowMessagesTest", L"", WS_POPUP, 0, 0, 10, 10, nullptr,
                             nullptr, nullptr, nullptr);
    SetEvent(ready);
    // Not pumping: messages sent meanwhile wait.
    HANDLE pumpOrEnd[] = {pump, end};
    if (MsgWaitForMultipleObjects(2, pumpOrEnd, FALSE, INFINITE, 0) == WAIT_OBJECT_0) {
      while (MsgWaitForMultipleObjects(1, &end, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
      }
    }
    // The window is left for the thread's end to destroy.
  }

  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE pump = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE end = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HWND window = nullptr;
  std::thread thread;
};

LRESULT Probe(HWND window, UINT timeout, DWORD_PTR* result) {
  SetLastError(0);
  return SendMessageTimeoutW(window, kAsk, 0, 0, SMTO_BLOCK | SMTO_ERRORONEXIT, timeout, result);
}

TEST(WindowMessages, SendTimesOutUntilTheThreadPumpsAndFailsOtherwiseOnceItEnds) {
  HWND window;
  {
    WindowThread thread;
    window = thread.Window();
    ASSERT_NE(window, nullptr);
    DWORD_PTR result = 0;
    EXPECT_EQ(Probe(window, 50, &result), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));

    thread.Pump();
    EXPECT_NE(Probe(window, 5000, &result), 0);
    EXPECT_EQ(result, 42u);
  }
  EXPECT_FALSE(IsWindow(window)) << "a thread's windows end with it";
  DWORD_PTR result = 0;
  EXPECT_EQ(Probe(window, 50, &result), 0);
  EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
}

TEST(WindowMessages, MessageWaitWakesForObjectsAndPostedMessagesOnly) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 20, QS_ALLINPUT), WAIT_TIMEOUT);

  std::thread setter([event] { SetEvent(event); });
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 5000, QS_ALLINPUT), WAIT_OBJECT_0);
  setter.join();
  ResetEvent(event);

  WNDCLASSW description{};
  description.lpfnWndProc = Answer;
  description.lpszClassName = L"MessageWaitTest";
  ASSERT_NE(RegisterClassW(&description), 0);
  HWND window = CreateWindowExW(0, L"MessageWaitTest", L"", WS_POPUP, 0, 0, 10, 10, nullptr,
                                nullptr, nullptr, nullptr);
  std::thread poster([window] { PostMessageW(window, kAsk, 7, 0); });
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 5000, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
  poster.join();
  MSG message{};
  ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, kAsk);
  EXPECT_EQ(message.wParam, 7u);
  EXPECT_EQ(DispatchMessageW(&message), 42);
  EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_TRUE(DestroyWindow(window));
  EXPECT_TRUE(UnregisterClassW(L"MessageWaitTest", nullptr));
  CloseHandle(event);
}

TEST(WindowMessages, ModuleOfAnAddressAndExportsOfUser32) {
  HMODULE module = nullptr;
  ASSERT_TRUE(GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&DefWindowProcW), &module));
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  ASSERT_NE(user32, nullptr);
  EXPECT_EQ(module, user32) << "DefWindowProcW lives in user32";
  EXPECT_NE(GetProcAddress(user32, "SetThreadDpiAwarenessContext"), nullptr);
  EXPECT_EQ(GetProcAddress(user32, "NoSuchExport"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
}

}  // namespace
