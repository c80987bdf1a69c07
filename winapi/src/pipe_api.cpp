// WaitNamedPipeW and SetNamedPipeHandleState over Unix sockets.
#include <sys/stat.h>

#include "pipe_connection.h"
#include "pipe_path.h"
#include "winapi/pipes.h"

using namespace winapi_impl;

BOOL WaitNamedPipeW(LPCWSTR namedPipeName, DWORD) {
  if (namedPipeName == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  DWORD error = ERROR_SUCCESS;
  std::optional<std::string> socketPath = PipeSocketPath(namedPipeName, error);
  if (!socketPath) return Fail(error, FALSE);
  // A listening socket queues connections in its backlog, so a pipe that exists has a free instance
  // at once; one that does not exist fails at once, as on Windows.
  struct stat status {};
  if (stat(socketPath->c_str(), &status) != 0 || !S_ISSOCK(status.st_mode)) {
    return Fail(ERROR_FILE_NOT_FOUND, FALSE);
  }
  return TRUE;
}

BOOL SetNamedPipeHandleState(HANDLE namedPipe, LPDWORD mode, LPDWORD maxCollectionCount,
                             LPDWORD collectDataTimeout) {
  if (!LookupHandleAs<PipeConnection>(namedPipe)) return Fail(ERROR_INVALID_HANDLE, FALSE);
  // Collection settings belong to pipes to another machine; these are local.
  if (maxCollectionCount != nullptr || collectDataTimeout != nullptr) {
    return Fail(ERROR_INVALID_PARAMETER, FALSE);
  }
  // A socket is a byte stream that blocks: byte read mode and PIPE_WAIT are all it can be.
  if (mode != nullptr && *mode != (PIPE_READMODE_BYTE | PIPE_WAIT)) {
    return Fail(ERROR_INVALID_PARAMETER, FALSE);
  }
  return TRUE;
}
