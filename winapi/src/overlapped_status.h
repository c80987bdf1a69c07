// The outcome of an I/O request as it is kept in the caller's OVERLAPPED record: Internal holds an
// NTSTATUS (STATUS_PENDING while the request runs), InternalHigh the bytes transferred. The record is
// read on one thread while another completes it, so Internal is accessed atomically and published last.
#pragma once

#include "winapi/io.h"

namespace winapi_impl {

void MarkPending(OVERLAPPED& overlapped);
bool IsPending(const OVERLAPPED& overlapped);
// Stores the bytes, then the status; the record may be released by its owner from that moment on.
void StoreOutcome(OVERLAPPED& overlapped, DWORD error, DWORD bytes);
// The Win32 error of a completed request, ERROR_SUCCESS for success.
DWORD OutcomeError(const OVERLAPPED& overlapped);

}  // namespace winapi_impl
