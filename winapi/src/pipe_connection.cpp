#include "pipe_connection.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "overlapped_status.h"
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

constexpr std::chrono::microseconds kLookBeforeSleeping{50};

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
  // The completion thread's wake, each lane's driver wake, the writers' watch, the epoll set.
  int helpers[5];
  int made = 0;
  for (; made < 5; ++made) {
    helpers[made] = made < 3    ? eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)
                    : made == 3 ? fcntl(fd, F_DUPFD_CLOEXEC, 0)
                                : epoll_create1(EPOLL_CLOEXEC);
    if (helpers[made] < 0) break;
  }
  epoll_event wake{EPOLLIN, {.ptr = nullptr}};
  if (made < 5 || epoll_ctl(helpers[4], EPOLL_CTL_ADD, helpers[0], &wake) != 0) {
    error = ErrorFromErrno(errno);
    close(fd);
    for (int i = 0; i < made; ++i) close(helpers[i]);
    return nullptr;
  }
  try {
    auto connection = std::make_shared<PipeConnection>(
        fd, Helpers{helpers[4], helpers[0], helpers[1], helpers[2], helpers[3]}, desiredAccess,
        overlapped);
    error = ERROR_SUCCESS;
    return connection;
  } catch (const std::exception&) {
    // No memory or no thread for the completions: the open fails as Windows fails it.
    error = ERROR_NO_SYSTEM_RESOURCES;
    close(fd);
    for (int helper : helpers) close(helper);
    return nullptr;
  }
}

PipeConnection::PipeConnection(int socket, Helpers helpers, DWORD desiredAccess, bool overlapped)
    : IoObject(overlapped),
      socket(socket),
      poller(helpers.poller),
      wakeEvent(helpers.wake),
      access(desiredAccess),
      reads(&PipeConnection::Receive, EPOLLIN, helpers.readerWake, socket),
      writes(&PipeConnection::Send, EPOLLOUT, helpers.writerWake, helpers.writerWatch) {
  completions = std::thread([this] { RunCompletions(); });
}

PipeConnection::~PipeConnection() { Shut(); }

void PipeConnection::OnClose() { Shut(); }

DWORD PipeConnection::StartRead(void* buffer, DWORD length, IoRequest request) {
  if ((access & GENERIC_READ) == 0) return ERROR_ACCESS_DENIED;
  return Begin(reads, {std::move(request), static_cast<char*>(buffer), length, 0});
}

DWORD PipeConnection::StartWrite(const void* buffer, DWORD length, IoRequest request) {
  if ((access & GENERIC_WRITE) == 0) return ERROR_ACCESS_DENIED;
  return Begin(
      writes, {std::move(request), const_cast<char*>(static_cast<const char*>(buffer)), length, 0});
}

DWORD PipeConnection::Begin(Lane& lane, Transfer transfer) {
  std::lock_guard lock(lane.mutex);
  if (closed) return ERROR_INVALID_HANDLE;
  // A transfer waits behind the earlier ones of its lane, so bytes keep the order of the calls.
  if (lane.transfers.empty()) {
    DWORD error = ERROR_SUCCESS;
    if ((this->*lane.step)(transfer, error) == Progress::Finished) {
      Complete(transfer.request, error, transfer.done);
      return error;
    }
  }
  lane.transfers.push_back(std::move(transfer));
  UpdateWatch(lane);
  return ERROR_IO_PENDING;
}

bool PipeConnection::CancelPending(const OVERLAPPED* which) {
  bool cancelled = false;
  for (Lane* lane : {&reads, &writes}) {
    std::lock_guard lock(lane->mutex);
    if (!AbortTransfers(*lane, which)) continue;
    cancelled = true;
    UpdateWatch(*lane);
  }
  return cancelled;
}

bool PipeConnection::AbortTransfers(Lane& lane, const OVERLAPPED* which) {
  bool aborted = false;
  for (auto it = lane.transfers.begin(); it != lane.transfers.end();) {
    if (which != nullptr && it->request.record != which) {
      ++it;
      continue;
    }
    Complete(it->request, ERROR_OPERATION_ABORTED, it->done);
    it = lane.transfers.erase(it);
    aborted = true;
  }
  if (aborted) {
    lane.completed.notify_all();
    if (lane.driven) eventfd_write(lane.driverWake, 1);
  }
  return aborted;
}

void PipeConnection::AwaitCompletion(const OVERLAPPED& record) {
  for (Lane* lane : {&reads, &writes}) {
    std::unique_lock lock(lane->mutex);
    bool mayDrive = true;
    while (IsPending(record)) {
      const bool queued =
          std::any_of(lane->transfers.begin(), lane->transfers.end(),
                      [&record](const Transfer& t) { return t.request.record == &record; });
      // A record leaves its lane only once it is complete: one in neither lane is not pending here.
      if (!queued) break;
      // Another thread already drives the lane, or polling failed here: wait for whoever moves it.
      if (lane->driven || !mayDrive) {
        lane->completed.wait(lock);
        continue;
      }
      mayDrive = Drive(*lane, record, lock);
    }
  }
}

bool PipeConnection::Drive(Lane& lane, const OVERLAPPED& record,
                           std::unique_lock<std::mutex>& lock) {
  lane.driven = true;
  UpdateWatch(lane);
  bool polled = true;
  const short readiness = lane.readiness == EPOLLIN ? POLLIN : POLLOUT;
  // The peer's answer often comes within microseconds, and waking a thread that went to sleep costs
  // more than that: look without sleeping for a moment first.
  const auto sleepFrom = std::chrono::steady_clock::now() + kLookBeforeSleeping;
  while (IsPending(record) && !closed) {
    pollfd fds[2] = {{socket, readiness, 0}, {lane.driverWake, POLLIN, 0}};
    const bool look = std::chrono::steady_clock::now() < sleepFrom;
    lock.unlock();
    const int ready = poll(fds, 2, look ? 0 : -1);
    lock.lock();
    if (ready < 0 && errno != EINTR) {
      polled = false;
      break;
    }
    if (fds[1].revents != 0) {
      eventfd_t ignored;
      eventfd_read(lane.driverWake, &ignored);
    }
    if (fds[0].revents != 0) {
      Advance(lane);
    } else if (look) {
      // Looking must not keep the peer, or whatever else is ready to run here, off this CPU.
      std::this_thread::yield();
    }
  }
  lane.driven = false;
  // The completion thread watches what is left; a waiter for a later transfer may drive instead.
  if (!closed) UpdateWatch(lane);
  lane.completed.notify_all();
  return polled;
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

void PipeConnection::Advance(Lane& lane) {
  bool finished = false;
  while (!lane.transfers.empty()) {
    DWORD error = ERROR_SUCCESS;
    Transfer& front = lane.transfers.front();
    if ((this->*lane.step)(front, error) == Progress::Blocked) break;
    Complete(front.request, error, front.done);
    lane.transfers.pop_front();
    finished = true;
  }
  if (finished) lane.completed.notify_all();
}

void PipeConnection::UpdateWatch(Lane& lane) {
  const uint32_t wanted = !lane.transfers.empty() && !lane.driven ? lane.readiness : 0;
  if (wanted == lane.watching) return;
  // In the set only while watched: a closed peer would otherwise wake the thread for ever, and each
  // entry costs the peer's every read a call. Adding or changing it reports a socket that is ready
  // already; a lane is moved on until it blocks.
  epoll_event interest{wanted, {.ptr = &lane}};
  const int operation = lane.watching == 0 ? EPOLL_CTL_ADD
                        : wanted == 0      ? EPOLL_CTL_DEL
                                           : EPOLL_CTL_MOD;
  if (epoll_ctl(poller, operation, lane.watched, &interest) == 0) lane.watching = wanted;
}

void PipeConnection::RunCompletions() {
  for (;;) {
    epoll_event events[3];
    const int ready = epoll_wait(poller, events, 3, -1);
    if (ready < 0 && errno != EINTR) return;
    if (closed) return;
    for (int i = 0; i < ready; ++i) {
      if (events[i].data.ptr == nullptr) continue;
      Lane& lane = *static_cast<Lane*>(events[i].data.ptr);
      std::lock_guard lock(lane.mutex);
      if (lane.driven) continue;
      Advance(lane);
      UpdateWatch(lane);
    }
  }
}

void PipeConnection::Shut() {
  if (closed.exchange(true)) return;
  for (Lane* lane : {&reads, &writes}) {
    std::unique_lock lock(lane->mutex);
    // Closing the handle ends the transfers still pending on it.
    AbortTransfers(*lane, nullptr);
    // A driver may still be polling the socket: it must be gone before the socket is closed.
    lane->completed.wait(lock, [lane] { return !lane->driven; });
  }
  eventfd_write(wakeEvent, 1);
  completions.join();
  for (int fd : {socket, writes.watched, poller, wakeEvent, reads.driverWake, writes.driverWake}) {
    close(fd);
  }
}

}  // namespace winapi_impl
