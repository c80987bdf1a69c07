// The kernel objects that ReadFile, WriteFile and the other file functions work on. Each kind of
// handle (disk file, pipe) implements the operations it supports; the rest fail with
// ERROR_INVALID_FUNCTION, as Windows answers an operation a device does not have.
#pragma once

#include <memory>

#include "event.h"
#include "kernel_object.h"
#include "winapi/io.h"

namespace winapi_impl {

// A transfer's record and the event it names, looked up once as the transfer starts. As on Windows,
// the transfer holds the event from then on: closing its handle meanwhile does not lose the signal.
struct IoRequest {
  OVERLAPPED* record;
  std::shared_ptr<Event> event;
};

class IoObject : public KernelObject {
 public:
  explicit IoObject(bool overlapped) : overlapped(overlapped) {}

  // Opened with FILE_FLAG_OVERLAPPED: a transfer that cannot finish at once returns ERROR_IO_PENDING
  // to the caller instead of blocking it.
  bool IsOverlapped() const { return overlapped; }
  // Whether the caller may pass its own OVERLAPPED record to ReadFile and WriteFile.
  virtual bool AcceptsOverlappedRecord() const { return true; }

  // A transfer returns ERROR_SUCCESS when it finished at once, ERROR_IO_PENDING when it finishes
  // later through Complete, or the error it failed with; except while pending, the record holds the
  // outcome. The record arrives marked pending.
  virtual DWORD StartRead(void* buffer, DWORD length, IoRequest request);
  virtual DWORD StartWrite(const void* buffer, DWORD length, IoRequest request);
  // Ends the pending transfers (every one when which is null) with ERROR_OPERATION_ABORTED;
  // false when none matched.
  virtual bool CancelPending(const OVERLAPPED* which);

  virtual DWORD MovePointer(LONGLONG distance, DWORD moveMethod, ULONGLONG& position);
  virtual DWORD TruncateAtPointer();
  virtual DWORD FlushBuffers();

  // Blocks until the record no longer shows a pending transfer. Objects that leave transfers
  // pending override it; the others finish every transfer before StartRead or StartWrite returns.
  virtual void AwaitCompletion(const OVERLAPPED&) {}

 protected:
  // Records the outcome and signals the request's event.
  static void Complete(const IoRequest& request, DWORD error, DWORD bytes);

 private:
  const bool overlapped;
};

}  // namespace winapi_impl
