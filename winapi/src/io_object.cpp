#include "io_object.h"

#include "overlapped_status.h"

namespace winapi_impl {

DWORD IoObject::StartRead(void*, DWORD, IoRequest) { return ERROR_INVALID_FUNCTION; }

DWORD IoObject::StartWrite(const void*, DWORD, IoRequest) { return ERROR_INVALID_FUNCTION; }

bool IoObject::CancelPending(const OVERLAPPED*) { return false; }

DWORD IoObject::MovePointer(LONGLONG, DWORD, ULONGLONG&) { return ERROR_INVALID_FUNCTION; }

DWORD IoObject::TruncateAtPointer() { return ERROR_INVALID_FUNCTION; }

DWORD IoObject::FlushBuffers() { return ERROR_INVALID_FUNCTION; }

void IoObject::Complete(const IoRequest& request, DWORD error, DWORD bytes) {
  // Once the outcome is stored the owner may release the record; the event is held by the request.
  StoreOutcome(*request.record, error, bytes);
  if (request.event) request.event->Set();
}

}  // namespace winapi_impl
