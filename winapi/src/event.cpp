/*
 * Implements events as a flag guarded by a mutex, with a condition variable to wake waiters. Set
 * also wakes the message waiters, which do not sleep on this condition variable. The API functions
 * below turn a handle into a shared object first, so it stays alive through the call.
 */
#include "event.h"

#include <chrono>

#include "message_queue.h"
#include "winapi/sync.h"

namespace winapi_impl {

void Event::Set() {
  {
    // The lock ends before the notifications, so a woken waiter can take it at once.
    std::lock_guard lock(mutex);
    signalled = true;
  }
  // An auto-reset event releases one waiter; a manual-reset one releases all of them.
  if (manualReset) {
    changed.notify_all();
  } else {
    changed.notify_one();
  }
  WakeMessageWaiters();
}

void Event::Reset() {
  std::lock_guard lock(mutex);
  signalled = false;
}

DWORD Event::Wait(DWORD milliseconds) {
  std::unique_lock lock(mutex);
  auto isSignalled = [this] { return signalled; };
  if (milliseconds == INFINITE) {
    changed.wait(lock, isSignalled);
  } else if (!changed.wait_for(lock, std::chrono::milliseconds(milliseconds), isSignalled)) {
    return WAIT_TIMEOUT;
  }
  // Still under the lock, so a single waiter consumes an auto-reset signal; others see false and
  // wait on.
  if (!manualReset) signalled = false;
  return WAIT_OBJECT_0;
}

}  // namespace winapi_impl

using namespace winapi_impl;

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name) {
  // Named events would be shared across processes; nothing here asks for one.
  if (name != nullptr) return Fail(ERROR_CALL_NOT_IMPLEMENTED, static_cast<HANDLE>(nullptr));
  return RegisterHandle(std::make_shared<Event>(manualReset != FALSE, initialState != FALSE));
}

BOOL SetEvent(HANDLE handle) {
  auto event = LookupHandleAs<Event>(handle);
  if (!event) return Fail(ERROR_INVALID_HANDLE, FALSE);
  event->Set();
  return TRUE;
}

BOOL ResetEvent(HANDLE handle) {
  auto event = LookupHandleAs<Event>(handle);
  if (!event) return Fail(ERROR_INVALID_HANDLE, FALSE);
  event->Reset();
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  auto object = LookupHandle(handle);
  // A handle whose object cannot be waited on is treated like an unknown one.
  if (!object || !object->IsWaitable()) return Fail(ERROR_INVALID_HANDLE, WAIT_FAILED);
  return object->Wait(milliseconds);
}
