// A file on the host's file system, written synchronously at its file pointer.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "io_object.h"

namespace winapi_impl {

class DiskFile final : public IoObject {
 public:
  // Opens or creates the file as the creation disposition says; null with error set on failure.
  // alreadyExisted reports an OPEN_ALWAYS or CREATE_ALWAYS that found the file in place.
  static std::shared_ptr<DiskFile> Open(const std::string& path, DWORD desiredAccess,
                                        DWORD creationDisposition, DWORD& error,
                                        bool& alreadyExisted);
  explicit DiskFile(int fd) : IoObject(false), fd(fd) {}
  ~DiskFile() override;

  // Nothing here needs positioned transfers through a caller's record.
  bool AcceptsOverlappedRecord() const override { return false; }
  DWORD StartWrite(const void* buffer, DWORD length, IoRequest request) override;
  DWORD MovePointer(LONGLONG distance, DWORD moveMethod, ULONGLONG& position) override;
  DWORD TruncateAtPointer() override;
  DWORD FlushBuffers() override;

 private:
  const int fd;
  std::mutex mutex;  // writes, seeks and truncation move the one file position in turn
};

}  // namespace winapi_impl
