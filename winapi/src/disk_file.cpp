/*
 * Maps Windows file operations onto a POSIX descriptor that the object owns from Open until its
 * destructor closes it. Writes, seeks and truncation share the descriptor's single file position,
 * so each holds the mutex for its whole run. Results come back as Windows error codes, and a write
 * also stores its outcome in the request's record before it returns.
 */
#include "disk_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "overlapped_status.h"
#include "posix_error.h"

namespace winapi_impl {
namespace {

int OpenFlags(DWORD desiredAccess) {
  const bool read = (desiredAccess & GENERIC_READ) != 0;
  const bool write = (desiredAccess & GENERIC_WRITE) != 0;
  // With neither generic right requested the file is opened for reading. O_CLOEXEC keeps the
  // descriptor out of programs started through exec.
  return O_CLOEXEC | (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY);
}

int OpenFile(const std::string& path, int flags) {
  int fd;
  do {
    // The mode matters only when O_CREAT makes a file, and the process umask reduces it. An open
    // interrupted by a signal is tried again.
    fd = open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

std::shared_ptr<DiskFile> DiskFile::Open(const std::string& path, DWORD desiredAccess,
                                         DWORD creationDisposition, DWORD& error,
                                         bool& alreadyExisted) {
  const int flags = OpenFlags(desiredAccess);
  alreadyExisted = false;
  int fd = -1;
  switch (creationDisposition) {
    case CREATE_NEW:
      fd = OpenFile(path, flags | O_CREAT | O_EXCL);
      break;
    case OPEN_EXISTING:
      fd = OpenFile(path, flags);
      break;
    case TRUNCATE_EXISTING:
      fd = OpenFile(path, flags | O_TRUNC);
      break;
    case OPEN_ALWAYS:
    case CREATE_ALWAYS:
      // Creating exclusively first tells a new file from one already in place, which Windows reports.
      fd = OpenFile(path, flags | O_CREAT | O_EXCL);
      if (fd < 0 && errno == EEXIST) {
        // Set before the second open is known to succeed, so it means something only when Open
        // returns a file.
        alreadyExisted = true;
        fd = OpenFile(path, flags | (creationDisposition == CREATE_ALWAYS ? O_TRUNC : 0));
      }
      break;
    default:
      error = ERROR_INVALID_PARAMETER;
      return nullptr;
  }
  if (fd < 0) {
    // A missing file under a disposition that creates it means a missing folder.
    const bool creates =
        creationDisposition != OPEN_EXISTING && creationDisposition != TRUNCATE_EXISTING;
    // Reads errno from the last open, so no other system call may come between them.
    error = errno == ENOENT && creates ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno);
    return nullptr;
  }
  error = ERROR_SUCCESS;
  return std::make_shared<DiskFile>(fd);
}

DiskFile::~DiskFile() { close(fd); }

// Repeats until all bytes are written, since write may accept fewer. If 4096 of 5000 bytes go
// through and the next call fails, the record gets the error together with 4096. A length of zero
// succeeds without calling write.
DWORD DiskFile::StartWrite(const void* buffer, DWORD length, IoRequest request) {
  std::lock_guard lock(mutex);
  const char* data = static_cast<const char*>(buffer);
  DWORD done = 0;
  DWORD error = ERROR_SUCCESS;
  while (done < length) {
    const ssize_t n = write(fd, data + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n == 0 ? ERROR_DISK_FULL : ErrorFromErrno(errno);
      break;
    }
    done += static_cast<DWORD>(n);
  }
  StoreOutcome(*request.record, error, done);
  return error;
}

DWORD DiskFile::MovePointer(LONGLONG distance, DWORD moveMethod, ULONGLONG& position) {
  int whence;
  switch (moveMethod) {
    case FILE_BEGIN:
      whence = SEEK_SET;
      break;
    case FILE_CURRENT:
      whence = SEEK_CUR;
      break;
    case FILE_END:
      whence = SEEK_END;
      break;
    default:
      return ERROR_INVALID_PARAMETER;
  }
  std::lock_guard lock(mutex);
  const off_t result = lseek(fd, static_cast<off_t>(distance), whence);
  // The origin is already a valid one here, so EINVAL means a position before the start of the
  // file. The pointer then stays where it was.
  if (result < 0) return errno == EINVAL ? ERROR_NEGATIVE_SEEK : ErrorFromErrno(errno);
  position = static_cast<ULONGLONG>(result);
  return ERROR_SUCCESS;
}

DWORD DiskFile::TruncateAtPointer() {
  std::lock_guard lock(mutex);
  const off_t position = lseek(fd, 0, SEEK_CUR);
  // The position is read and applied under one lock, so no write or seek of this object can come
  // between. A pointer past the end extends the file with zeros.
  if (position < 0 || ftruncate(fd, position) != 0) return ErrorFromErrno(errno);
  return ERROR_SUCCESS;
}

DWORD DiskFile::FlushBuffers() { return fsync(fd) == 0 ? ERROR_SUCCESS : ErrorFromErrno(errno); }

}  // namespace winapi_impl
