// The kernel objects that ReadFile, WriteFile and the other file functions work on. Each kind of
// handle (disk file, pipe) implements the operations it supports; the rest fail with
// ERROR_INVALID_FUNCTION, as Windows answers an operation a device does not have.
#pragma once

#include <condition_variable>
#include <mutex>

#include "kernel_object.h"
#include "winapi/io.h"

namespace winapi_impl {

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
  virtual DWORD StartRead(void* buffer, DWORD length, OVERLAPPED& record);
  virtual DWORD StartWrite(const void* buffer, DWORD length, OVERLAPPED& record);
  // Ends the pending transfers (every one when which is null) with ERROR_OPERATION_ABORTED;
  // false when none matched.
  virtual bool CancelPending(const OVERLAPPED* which);

  virtual DWORD MovePointer(LONGLONG distance, DWORD moveMethod, ULONGLONG& position);
  virtual DWORD TruncateAtPointer();
  virtual DWORD FlushBuffers();

  // Blocks until the record no longer shows a pending transfer.
  void AwaitCompletion(const OVERLAPPED& record);

 protected:
  // Records the outcome, signals the record's event and wakes AwaitCompletion. Called with mutex held.
  void Complete(OVERLAPPED& record, DWORD error, DWORD bytes);

  std::mutex mutex;

 private:
  std::condition_variable completed;
  const bool overlapped;
};

}  // namespace winapi_impl
