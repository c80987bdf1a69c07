// CreateFileW and the transfer and file-pointer functions over the I/O objects.
#include <string_view>

#include "disk_file.h"
#include "io_object.h"
#include "overlapped_status.h"
#include "pipe_connection.h"
#include "pipe_path.h"
#include "wide_path.h"

namespace winapi_impl {
namespace {

// Only the overlapped flag is taken from flags. CreateFileW's creation disposition does not reach
// a pipe, as connecting creates nothing.
std::shared_ptr<IoObject> OpenPipe(std::wstring_view path, DWORD desiredAccess, DWORD flags,
                                   DWORD& error) {
  std::optional<std::string> socketPath = PipeSocketPath(path, error);
  if (!socketPath) return nullptr;
  return PipeConnection::Connect(*socketPath, desiredAccess, (flags & FILE_FLAG_OVERLAPPED) != 0,
                                 error);
}

std::shared_ptr<IoObject> OpenDisk(std::wstring_view path, DWORD desiredAccess, DWORD disposition,
                                   DWORD& error, bool& alreadyExisted) {
  std::optional<std::string> utf8Path = WideToUtf8(path);
  if (!utf8Path || utf8Path->empty()) {
    // A path that cannot be converted is an invalid name; an empty one converts but leads nowhere.
    error = utf8Path ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_NAME;
    return nullptr;
  }
  return DiskFile::Open(*utf8Path, desiredAccess, disposition, error, alreadyExisted);
}

// The result of a finished request as the caller sees it: the bytes moved, and TRUE or its error.
BOOL ReportOutcome(const OVERLAPPED& record, LPDWORD bytesTransferred) {
  // The count is written on failure as well, so a caller can see how much moved before the error.
  if (bytesTransferred != nullptr) *bytesTransferred = static_cast<DWORD>(record.InternalHigh);
  const DWORD outcome = OutcomeError(record);
  return outcome == ERROR_SUCCESS ? TRUE : Fail(outcome, FALSE);
}

// Runs one read or write. With the caller's record on an overlapped handle a transfer that cannot
// finish at once is left pending; otherwise the caller waits for it, on a record of our own when
// it passed none.
template <class StartTransfer>
BOOL Transfer(IoObject& object, LPDWORD bytesTransferred, LPOVERLAPPED overlapped,
              StartTransfer start) {
  if (overlapped != nullptr && !object.AcceptsOverlappedRecord()) {
    return Fail(ERROR_INVALID_PARAMETER, FALSE);
  }
  OVERLAPPED own{};
  OVERLAPPED& record = overlapped != nullptr ? *overlapped : own;
  // The request shares ownership of the event, so the event outlives a CloseHandle by the caller
  // during the transfer.
  IoRequest request{&record,
                    record.hEvent != nullptr ? LookupHandleAs<Event>(record.hEvent) : nullptr};
  // Must come before the start: a transfer may finish at once and signal the event, and a later
  // reset would wipe that signal out. Marking the record pending comes first for the same reason.
  if (request.event) request.event->Reset();
  MarkPending(record);
  if (bytesTransferred != nullptr) *bytesTransferred = 0;

  const DWORD error = start(std::move(request));
  if (error == ERROR_IO_PENDING) {
    // The caller's record stays in use after this return, so it must remain valid until the
    // transfer has finished.
    if (overlapped != nullptr && object.IsOverlapped()) return Fail(ERROR_IO_PENDING, FALSE);
    // Waiting here is also what makes the local record usable, because it disappears when this
    // function returns.
    object.AwaitCompletion(record);
  } else if (error != ERROR_SUCCESS) {
    // A transfer refused before it began leaves no pending record for GetOverlappedResult to wait on.
    if (IsPending(record)) StoreOutcome(record, error, 0);
    return Fail(error, FALSE);
  }
  return ReportOutcome(record, bytesTransferred);
}

}  // namespace
}  // namespace winapi_impl

using namespace winapi_impl;

HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD, LPSECURITY_ATTRIBUTES,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE) {
  if (fileName == nullptr) return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  const std::wstring_view path(fileName);
  DWORD error = ERROR_SUCCESS;
  bool alreadyExisted = false;
  // Share modes have no POSIX counterpart: other openers are never refused.
  std::shared_ptr<IoObject> object =
      IsPipePath(path) ? OpenPipe(path, desiredAccess, flagsAndAttributes, error)
                       : OpenDisk(path, desiredAccess, creationDisposition, error, alreadyExisted);
  if (!object) return Fail(error, INVALID_HANDLE_VALUE);
  // From here the handle table shares the object, and the last error is set only after
  // registration so that nothing in between overwrites it. Success sets it too: it is how a caller
  // learns that OPEN_ALWAYS or CREATE_ALWAYS found the file in place.
  HANDLE handle = RegisterHandle(std::move(object));
  SetLastError(alreadyExisted ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead,
              LPOVERLAPPED overlapped) {
  auto object = LookupHandleAs<IoObject>(file);
  if (!object) return Fail(ERROR_INVALID_HANDLE, FALSE);
  // The lambda may capture by reference because Transfer calls it before returning. The buffer
  // pointer itself is passed on and must stay valid while the transfer is pending.
  return Transfer(*object, bytesRead, overlapped, [&](IoRequest request) {
    return object->StartRead(buffer, bytesToRead, std::move(request));
  });
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
               LPOVERLAPPED overlapped) {
  auto object = LookupHandleAs<IoObject>(file);
  if (!object) return Fail(ERROR_INVALID_HANDLE, FALSE);
  return Transfer(*object, bytesWritten, overlapped, [&](IoRequest request) {
    return object->StartWrite(buffer, bytesToWrite, std::move(request));
  });
}

// A finished record is reported without looking at the file handle. The handle matters only when
// the request is pending and the caller wants to wait.
BOOL GetOverlappedResult(HANDLE file, LPOVERLAPPED overlapped, LPDWORD bytesTransferred,
                         BOOL wait) {
  if (overlapped == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  if (IsPending(*overlapped)) {
    if (!wait) return Fail(ERROR_IO_INCOMPLETE, FALSE);
    auto object = LookupHandleAs<IoObject>(file);
    if (!object) return Fail(ERROR_INVALID_HANDLE, FALSE);
    object->AwaitCompletion(*overlapped);
  }
  return ReportOutcome(*overlapped, bytesTransferred);
}

BOOL CancelIoEx(HANDLE file, LPOVERLAPPED overlapped) {
  auto object = LookupHandleAs<IoObject>(file);
  if (!object) return Fail(ERROR_INVALID_HANDLE, FALSE);
  return object->CancelPending(overlapped) ? TRUE : Fail(ERROR_NOT_FOUND, FALSE);
}

// With a high part the two halves form one signed 64-bit distance. The low half goes through DWORD
// so that its sign does not spread into the high half: high 1 and low -1 give 0x1FFFFFFFF, high -1
// and low -1 give -1.
DWORD SetFilePointer(HANDLE file, LONG distanceToMove, PLONG distanceToMoveHigh, DWORD moveMethod) {
  auto object = LookupHandleAs<IoObject>(file);
  if (!object) return Fail(ERROR_INVALID_HANDLE, INVALID_SET_FILE_POINTER);
  // Without the high part the distance is a signed 32-bit value and the result must fit 32 bits.
  const LONGLONG distance =
      distanceToMoveHigh == nullptr
          ? distanceToMove
          : static_cast<LONGLONG>(
                (static_cast<ULONGLONG>(static_cast<DWORD>(*distanceToMoveHigh)) << 32) |
                static_cast<DWORD>(distanceToMove));
  ULONGLONG before = 0;
  // Moving by 0 from the current position reads the pointer, so that the move can be undone below.
  if (distanceToMoveHigh == nullptr) object->MovePointer(0, FILE_CURRENT, before);
  ULONGLONG position = 0;
  const DWORD error = object->MovePointer(distance, moveMethod, position);
  if (error != ERROR_SUCCESS) return Fail(error, INVALID_SET_FILE_POINTER);
  // The new position is known only after moving, as FILE_END depends on the file's size. From
  // 0xFFFFFFF0 a distance of 0x20 reaches 0x100000010, which does not fit, so the pointer goes
  // back and the call fails.
  if (distanceToMoveHigh == nullptr && position > 0xFFFFFFFFull) {
    object->MovePointer(static_cast<LONGLONG>(before), FILE_BEGIN, position);
    return Fail(ERROR_INVALID_PARAMETER, INVALID_SET_FILE_POINTER);
  }
  if (distanceToMoveHigh != nullptr) *distanceToMoveHigh = static_cast<LONG>(position >> 32);
  SetLastError(ERROR_SUCCESS);  // tells a low part of 0xFFFFFFFF from a failure
  // Returns the low 32 bits: position 0x100000010 gives 0x10 here and 1 in the high part.
  return static_cast<DWORD>(position);
}

// The new end is the current file pointer, so callers move it with SetFilePointer first.
BOOL SetEndOfFile(HANDLE file) {
  auto object = LookupHandleAs<IoObject>(file);
  if (!object) return Fail(ERROR_INVALID_HANDLE, FALSE);
  const DWORD error = object->TruncateAtPointer();
  return error == ERROR_SUCCESS ? TRUE : Fail(error, FALSE);
}

BOOL FlushFileBuffers(HANDLE file) {
  auto object = LookupHandleAs<IoObject>(file);
  if (!object) return Fail(ERROR_INVALID_HANDLE, FALSE);
  // The work and its meaning belong to the object; for a disk file this is an fsync, which blocks
  // until the system reports the data written.
  const DWORD error = object->FlushBuffers();
  return error == ERROR_SUCCESS ? TRUE : Fail(error, FALSE);
}
