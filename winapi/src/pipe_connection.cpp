#include "pipe_connection.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "posix_error.h"
#include "winapi/pipes.h"

namespace winapi_impl {
namespace {

DWORD ConnectError(int error) {
  switch (error) {
    case ENOENT:
    case ECONNREFUSED:
      return ERROR_FILE_NOT_FOUND;  // no server has the pipe open
    case EAGAIN:
      return ERROR_PIPE_BUSY;  // the server's backlog is full
    default:
      return ErrorFromErrno(error);
  }
}

}  // namespace

std::shared_ptr<PipeConnection> PipeConnection::Connect(const std::string& socketPath,
                                                        DWORD desiredAccess, bool overlapped,
                                                        DWORD& error) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socketPath.size() >= sizeof(address.sun_path)) {
    error = ERROR_INVALID_NAME;
    return nullptr;
  }
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);

  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    error = ErrorFromErrno(errno);
    return nullptr;
  }
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    error = ConnectError(errno);
    close(fd);
    return nullptr;
  }
  const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) {
    error = ErrorFromErrno(errno);
    close(fd);
    return nullptr;
  }
  try {
    auto connection = std::make_shared<PipeConnection>(fd, wake, desiredAccess, overlapped);
    error = ERROR_SUCCESS;
    return connection;
  } catch (const std::exception&) {
    // No memory or no thread for the completions: the open fails as Windows fails it.
    error = ERROR_NO_SYSTEM_RESOURCES;
    close(fd);
    close(wake);
    return nullptr;
  }
}

PipeConnection::PipeConnection(int socket, int wakeEvent, DWORD desiredAccess, bool overlapped)
    : IoObject(overlapped), socket(socket), wakeEvent(wakeEvent), access(desiredAccess) {
  completions = std::thread([this] { RunCompletions(); });
}

PipeConnection::~PipeConnection() { Shut(); }

void PipeConnection::OnClose() { Shut(); }

DWORD PipeConnection::StartRead(void* buffer, DWORD length, OVERLAPPED& record) {
  if ((access & GENERIC_READ) == 0) return ERROR_ACCESS_DENIED;
  return Begin(reads, {&record, static_cast<char*>(buffer), length, 0}, &PipeConnection::Receive);
}

DWORD PipeConnection::StartWrite(const void* buffer, DWORD length, OVERLAPPED& record) {
  if ((access & GENERIC_WRITE) == 0) return ERROR_ACCESS_DENIED;
  return Begin(writes, {&record, const_cast<char*>(static_cast<const char*>(buffer)), length, 0},
               &PipeConnection::Send);
}

DWORD PipeConnection::Begin(std::deque<Transfer>& queue, Transfer transfer, Step step) {
  std::lock_guard lock(mutex);
  if (closed) return ERROR_INVALID_HANDLE;
  // A transfer waits behind the earlier ones of its direction, so bytes keep the order of the calls.
  if (queue.empty()) {
    DWORD error = ERROR_SUCCESS;
    if ((this->*step)(transfer, error) == Progress::Finished) {
      Complete(*transfer.record, error, transfer.done);
      return error;
    }
  }
  queue.push_back(transfer);
  Wake();
  return ERROR_IO_PENDING;
}

bool PipeConnection::CancelPending(const OVERLAPPED* which) {
  std::lock_guard lock(mutex);
  const bool cancelled = AbortTransfers(which);
  if (cancelled) Wake();
  return cancelled;
}

bool PipeConnection::AbortTransfers(const OVERLAPPED* which) {
  bool aborted = false;
  for (std::deque<Transfer>* queue : {&reads, &writes}) {
    for (auto it = queue->begin(); it != queue->end();) {
      if (which != nullptr && it->record != which) {
        ++it;
        continue;
      }
      Complete(*it->record, ERROR_OPERATION_ABORTED, it->done);
      it = queue->erase(it);
      aborted = true;
    }
  }
  return aborted;
}

PipeConnection::Progress PipeConnection::Receive(Transfer& transfer, DWORD& error) {
  // A read completes with whatever has arrived, as a byte-mode pipe read does.
  if (transfer.length == 0) return Progress::Finished;
  for (;;) {
    const ssize_t n = recv(socket, transfer.data, transfer.length, MSG_DONTWAIT);
    if (n > 0) {
      transfer.done = static_cast<DWORD>(n);
      return Progress::Finished;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Progress::Blocked;
    error = ERROR_BROKEN_PIPE;  // the server closed its end, or the connection was reset
    return Progress::Finished;
  }
}

PipeConnection::Progress PipeConnection::Send(Transfer& transfer, DWORD& error) {
  // A write completes only when every byte is in the pipe.
  while (transfer.done < transfer.length) {
    const ssize_t n = send(socket, transfer.data + transfer.done, transfer.length - transfer.done,
                           MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n >= 0) {
      transfer.done += static_cast<DWORD>(n);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return Progress::Blocked;
    error = errno == EPIPE || errno == ECONNRESET ? ERROR_NO_DATA : ErrorFromErrno(errno);
    return Progress::Finished;
  }
  return Progress::Finished;
}

void PipeConnection::Advance(std::deque<Transfer>& queue, Step step) {
  while (!queue.empty()) {
    DWORD error = ERROR_SUCCESS;
    if ((this->*step)(queue.front(), error) == Progress::Blocked) return;
    Complete(*queue.front().record, error, queue.front().done);
    queue.pop_front();
  }
}

void PipeConnection::RunCompletions() {
  for (;;) {
    short interest = 0;
    {
      std::lock_guard lock(mutex);
      if (closed) return;
      if (!reads.empty()) interest |= POLLIN;
      if (!writes.empty()) interest |= POLLOUT;
    }
    // With nothing pending the socket is left out: a closed peer would otherwise wake us for ever.
    pollfd fds[2] = {{interest != 0 ? socket : -1, interest, 0}, {wakeEvent, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
    if (fds[1].revents != 0) {
      eventfd_t ignored;
      eventfd_read(wakeEvent, &ignored);
    }
    std::lock_guard lock(mutex);
    if (closed) return;
    if (fds[0].revents != 0) {
      Advance(reads, &PipeConnection::Receive);
      Advance(writes, &PipeConnection::Send);
    }
  }
}

void PipeConnection::Wake() { eventfd_write(wakeEvent, 1); }

void PipeConnection::Shut() {
  {
    std::lock_guard lock(mutex);
    if (closed) return;
    closed = true;
    // Closing the handle ends the transfers still pending on it.
    AbortTransfers(nullptr);
  }
  Wake();
  completions.join();
  close(socket);
  close(wakeEvent);
}

}  // namespace winapi_impl
