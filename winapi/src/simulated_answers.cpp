/*
 * Makes a sender wait until a simulated window is willing to answer, and gives the simulation's
 * controls for that willingness and a few other per-window values. State lives in each record's
 * manage part. AwaitSimulatedAnswer sleeps on one condition variable shared by all windows, paired
 * with the desktop's lock, and WinSim_SetAnswering wakes it.
 */
#include "simulated_answers.h"

#include <chrono>
#include <condition_variable>

#include "desktop.h"
#include "winapi/sim/window_management.h"

namespace winapi_impl {
namespace {

// Used with the desktop's lock; never destroyed, like the desktop's other process-wide state.
std::condition_variable& AnsweringChanged() {
  static auto* changed = new std::condition_variable;
  return *changed;
}

}  // namespace

bool AwaitSimulatedAnswer(HWND window, DWORD milliseconds) {
  Desktop& desktop = Desktop::Instance();
  auto lock = desktop.Lock();
  // Counted once and before the wait, so a message that times out still shows in
  // WinSim_SentMessageCount.
  if (WindowRecord* record = desktop.Find(window)) ++record->manage.sentCount;
  auto answers = [&] {
    // The wait releases the lock, so the window may be removed meanwhile; the record is looked up
    // afresh at each check instead of keeping a pointer across the sleep.
    WindowRecord* record = desktop.Find(window);
    return record == nullptr || record->manage.answering;
  };
  if (milliseconds == INFINITE) {
    AnsweringChanged().wait(lock, answers);
  } else if (!AnsweringChanged().wait_for(lock, std::chrono::milliseconds(milliseconds), answers)) {
    return false;
  }
  // A missing window also ends the wait, so only this lookup tells an answer from a window that is
  // gone.
  return desktop.Find(window) != nullptr;
}

}  // namespace winapi_impl

using namespace winapi_impl;

BOOL WinSim_SetAnswering(HWND window, BOOL answering) {
  const BOOL done = WithWindow(window, FALSE, [answering](WindowRecord& record) {
    record.manage.answering = answering != FALSE;
    return TRUE;
  });
  // Every waiter shares the variable whatever its window, so all must wake and recheck; notify_one
  // could wake a waiter for a different window.
  AnsweringChanged().notify_all();
  return done;
}

int WinSim_SentMessageCount(HWND window) {
  return WithWindow(window, 0, [](WindowRecord& record) { return record.manage.sentCount; });
}

BOOL WinSim_SetCloaked(HWND window, DWORD cloaked) {
  return WithWindow(window, FALSE, [cloaked](WindowRecord& record) {
    record.manage.cloaked = cloaked;
    return TRUE;
  });
}

BOOL WinSim_SetFrameInset(HWND window, const RECT* inset) {
  if (inset == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  return WithWindow(window, FALSE, [inset](WindowRecord& record) {
    record.manage.frameInset = *inset;
    return TRUE;
  });
}
