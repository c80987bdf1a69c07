// The message functions: peeking and dispatching, sending with a time-out, and the message wait.
#include <chrono>

#include "desktop.h"
#include "message_queue.h"
#include "simulated_answers.h"
#include "winapi/sync.h"
#include "winapi/window_manager.h"

using namespace winapi_impl;

namespace {

// A window's serving thread, or null for a window of the simulation; false when none exists.
bool ServingQueue(HWND window, std::shared_ptr<ThreadQueue>* queue) {
  Desktop& desktop = Desktop::Instance();
  auto lock = desktop.Lock();
  WindowRecord* record = desktop.Find(window);
  if (!record) return false;
  *queue = record->manage.queue;
  return true;
}

std::chrono::steady_clock::time_point DeadlineAfter(DWORD milliseconds) {
  // INFINITE as a year: far enough, and clear of clock overflow.
  const auto wait = milliseconds == INFINITE
                        ? std::chrono::milliseconds(std::chrono::hours(24 * 365))
                        : std::chrono::milliseconds(milliseconds);
  return std::chrono::steady_clock::now() + wait;
}

}  // namespace

BOOL PeekMessageW(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (message == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  auto queue = CurrentQueue();
  queue->ServeSentMessages();
  return queue->TakePosted(message, window, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0)
             ? TRUE
             : FALSE;
}

// No keyboard messages are simulated, so there is nothing to translate.
BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageW(const MSG* message) {
  if (message == nullptr || message->hwnd == nullptr) return 0;
  std::shared_ptr<ThreadQueue> queue;
  if (!ServingQueue(message->hwnd, &queue)) return Fail(ERROR_INVALID_WINDOW_HANDLE, LRESULT{0});
  // Only the thread that serves a window runs its procedure.
  if (queue != CurrentQueue()) return 0;
  return CallProcedure(message->hwnd, message->message, message->wParam, message->lParam);
}

LRESULT SendMessageTimeoutW(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT,
                            UINT timeout, DWORD_PTR* result) {
  std::shared_ptr<ThreadQueue> queue;
  if (!ServingQueue(window, &queue)) return Fail(ERROR_INVALID_WINDOW_HANDLE, LRESULT{0});
  LRESULT answer = 0;
  if (!queue) {
    if (!AwaitSimulatedAnswer(window, timeout)) {
      return Fail(IsWindow(window) ? ERROR_TIMEOUT : ERROR_INVALID_WINDOW_HANDLE, LRESULT{0});
    }
  } else if (queue == CurrentQueue()) {
    answer = CallProcedure(window, message, wParam, lParam);
  } else {
    // The sender serves no messages sent to it meanwhile, as with SMTO_BLOCK; a thread that ends
    // first has destroyed the window.
    auto sent = std::make_shared<SentMessage>(SentMessage{window, message, wParam, lParam});
    if (!queue->Send(sent, timeout)) {
      return Fail(IsWindow(window) ? ERROR_TIMEOUT : ERROR_INVALID_WINDOW_HANDLE, LRESULT{0});
    }
    answer = sent->result;
  }
  if (result != nullptr) *result = static_cast<DWORD_PTR>(answer);
  return TRUE;
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR result = 0;
  SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, INFINITE, &result);
  return static_cast<LRESULT>(result);
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                DWORD milliseconds, DWORD wakeMask) {
  // Waiting for all objects together with input is not simulated.
  if (waitAll || (count > 0 && handles == nullptr))
    return Fail(ERROR_INVALID_PARAMETER, WAIT_FAILED);
  auto queue = CurrentQueue();
  const MessageWaitScope inWait;
  queue->NoteMessageWait(milliseconds);
  const auto deadline = DeadlineAfter(milliseconds);
  for (;;) {
    for (DWORD i = 0; i < count; ++i) {
      auto object = LookupHandle(handles[i]);
      if (!object || !object->IsWaitable()) return Fail(ERROR_INVALID_HANDLE, WAIT_FAILED);
      if (object->Wait(0) == WAIT_OBJECT_0) return WAIT_OBJECT_0 + i;
    }
    if (queue->HasInput(wakeMask)) return WAIT_OBJECT_0 + count;
    if (!queue->WaitForInput(wakeMask, deadline)) return WAIT_TIMEOUT;
  }
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE:
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_NCHITTEST: {
      RECT rect;
      const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      return GetWindowRect(window, &rect) && point.x >= rect.left && point.x < rect.right &&
                     point.y >= rect.top && point.y < rect.bottom
                 ? HTCLIENT
                 : HTNOWHERE;
    }
    case WM_MOUSEACTIVATE:
      return MA_ACTIVATE;
    default:
      return 0;
  }
}
