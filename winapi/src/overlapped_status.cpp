/*
 * Translates between Win32 errors and the status values kept in an OVERLAPPED record, and
 * publishes them between threads. A request goes from MarkPending to StoreOutcome; IsPending and
 * OutcomeError read the result. The release store of the status pairs with their acquire load, so
 * whoever sees the final status also sees the byte count.
 */
#include "overlapped_status.h"

#include <atomic>

namespace winapi_impl {
namespace {

constexpr ULONG_PTR kStatusSuccess = 0x00000000;
constexpr ULONG_PTR kStatusPending = 0x00000103;
// Errors without a status of their own travel as customer-defined error statuses.
constexpr ULONG_PTR kCustomerErrorStatus = 0xE0000000;

struct StatusOfError {
  DWORD error;
  ULONG_PTR status;
};

// Searched in both directions, so each error and each status may appear only once.
constexpr StatusOfError kKnownStatuses[] = {
    {ERROR_OPERATION_ABORTED, 0xC0000120},  // STATUS_CANCELLED
    {ERROR_BROKEN_PIPE, 0xC000014B},        // STATUS_PIPE_BROKEN
    {ERROR_NO_DATA, 0xC00000B1},            // STATUS_PIPE_CLOSING
    {ERROR_HANDLE_EOF, 0xC0000011},         // STATUS_END_OF_FILE
    {ERROR_ACCESS_DENIED, 0xC0000022},      // STATUS_ACCESS_DENIED
    {ERROR_INVALID_HANDLE, 0xC0000008},     // STATUS_INVALID_HANDLE
};

std::atomic_ref<ULONG_PTR> StatusOf(const OVERLAPPED& overlapped) {
  // The cast is there because the readers hold a const record while atomic_ref needs a mutable
  // object; they only load through it.
  return std::atomic_ref<ULONG_PTR>(const_cast<ULONG_PTR&>(overlapped.Internal));
}

}  // namespace

void MarkPending(OVERLAPPED& overlapped) {
  overlapped.InternalHigh = 0;
  StatusOf(overlapped).store(kStatusPending, std::memory_order_release);
}

bool IsPending(const OVERLAPPED& overlapped) {
  return StatusOf(overlapped).load(std::memory_order_acquire) == kStatusPending;
}

void StoreOutcome(OVERLAPPED& overlapped, DWORD error, DWORD bytes) {
  // Error 2 becomes 0xE0000002. The high bits also keep error 259 (0x103) from being stored as the
  // pending status.
  ULONG_PTR status = error == ERROR_SUCCESS ? kStatusSuccess : kCustomerErrorStatus | error;
  for (const StatusOfError& known : kKnownStatuses) {
    if (known.error == error) status = known.status;
  }
  // Must stay before the status store, which is what makes it visible to the reader.
  overlapped.InternalHigh = bytes;
  StatusOf(overlapped).store(status, std::memory_order_release);
}

DWORD OutcomeError(const OVERLAPPED& overlapped) {
  const ULONG_PTR status = StatusOf(overlapped).load(std::memory_order_acquire);
  if (status == kStatusSuccess) return ERROR_SUCCESS;
  for (const StatusOfError& known : kKnownStatuses) {
    if (known.status == status) return known.error;
  }
  // Undoes the tagging: 0xE0000002 gives 2 again.
  return static_cast<DWORD>(status & ~kCustomerErrorStatus);
}

}  // namespace winapi_impl
