#include "io_object.h"

#include "overlapped_status.h"
#include "winapi/sync.h"

namespace winapi_impl {

DWORD IoObject::StartRead(void*, DWORD, OVERLAPPED&) { return ERROR_INVALID_FUNCTION; }

DWORD IoObject::StartWrite(const void*, DWORD, OVERLAPPED&) { return ERROR_INVALID_FUNCTION; }

bool IoObject::CancelPending(const OVERLAPPED*) { return false; }

DWORD IoObject::MovePointer(LONGLONG, DWORD, ULONGLONG&) { return ERROR_INVALID_FUNCTION; }

DWORD IoObject::TruncateAtPointer() { return ERROR_INVALID_FUNCTION; }

DWORD IoObject::FlushBuffers() { return ERROR_INVALID_FUNCTION; }

void IoObject::AwaitCompletion(const OVERLAPPED& record) {
  std::unique_lock lock(mutex);
  completed.wait(lock, [&record] { return !IsPending(record); });
}

void IoObject::Complete(OVERLAPPED& record, DWORD error, DWORD bytes) {
  // Once the outcome is stored the owner may release the record, so read the event first.
  HANDLE event = record.hEvent;
  StoreOutcome(record, error, bytes);
  if (event != nullptr) SetEvent(event);
  completed.notify_all();
}

}  // namespace winapi_impl
