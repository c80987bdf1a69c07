// The client end of a named pipe: a connected Unix stream socket. Transfers that cannot finish at
// once wait in order, reads and writes each in their own lane. A thread that waits for one of them in
// GetOverlappedResult moves its lane on itself, so the transfer completes on the thread that wants it;
// the connection's completion thread finishes the lanes that nobody waits on that way.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "io_object.h"

namespace winapi_impl {

class PipeConnection final : public IoObject {
 public:
  // Connects to the pipe server's socket; null with error set when that fails.
  static std::shared_ptr<PipeConnection> Connect(const std::string& socketPath, DWORD desiredAccess,
                                                 bool overlapped, DWORD& error);
  // The descriptors that serve the socket: the completion thread's epoll set, which holds its wake
  // eventfd; for each lane, the eventfd that wakes its driver and the descriptor of the socket under
  // which the epoll set watches for the lane (the socket itself for reads, a duplicate for writes).
  struct Helpers {
    int poller;
    int wake;
    int readerWake;
    int writerWake;
    int writerWatch;
  };
  PipeConnection(int socket, Helpers helpers, DWORD desiredAccess, bool overlapped);
  ~PipeConnection() override;

  DWORD StartRead(void* buffer, DWORD length, IoRequest request) override;
  DWORD StartWrite(const void* buffer, DWORD length, IoRequest request) override;
  bool CancelPending(const OVERLAPPED* which) override;
  void AwaitCompletion(const OVERLAPPED& record) override;
  void OnClose() override;

 private:
  struct Transfer {
    IoRequest request;
    char* data;  // the caller's buffer: read into, or written from
    DWORD length;
    DWORD done;
  };
  enum class Progress { Blocked, Finished };
  // Moves a transfer on as far as the socket allows, without blocking; with the lane's mutex held.
  using Step = Progress (PipeConnection::*)(Transfer& transfer, DWORD& error);
  // One direction. Each has its own lock, so a write never waits for a reader's system calls.
  struct Lane {
    Lane(Step step, uint32_t readiness, int driverWake, int watched)
        : step(step), readiness(readiness), driverWake(driverWake), watched(watched) {}
    std::mutex mutex;
    std::condition_variable completed;
    std::deque<Transfer> transfers;
    const Step step;
    const uint32_t readiness;  // the epoll event of a socket that lets the lane move
    const int driverWake;      // an eventfd that ends the driver's poll
    const int watched;         // the descriptor the epoll set watches for this lane
    uint32_t watching = 0;     // the events the epoll set watches for it
    bool driven = false;  // a waiting thread moves the lane on; the completion thread leaves it
  };

  Progress Receive(Transfer& transfer, DWORD& error);
  Progress Send(Transfer& transfer, DWORD& error);
  // Finishes the transfer at once when the lane is empty and the socket allows, else queues it.
  DWORD Begin(Lane& lane, Transfer transfer);
  // Finishes queued transfers in order until one blocks.
  void Advance(Lane& lane);
  // Moves the lane on from this thread until the record completes; false when polling failed and
  // the completion thread must take over. With the lane's mutex held, released while polling.
  bool Drive(Lane& lane, const OVERLAPPED& record, std::unique_lock<std::mutex>& lock);
  // Completes the lane's matching pending transfers as aborted; with its mutex held.
  bool AbortTransfers(Lane& lane, const OVERLAPPED* which);
  // Sets the epoll set's interest for the lane to whether the completion thread must move it.
  void UpdateWatch(Lane& lane);
  void RunCompletions();
  void Shut();

  const int socket;
  const int poller;
  const int wakeEvent;  // ends the completion thread
  const DWORD access;
  std::atomic<bool> closed{false};
  Lane reads;
  Lane writes;
  std::thread completions;
};

}  // namespace winapi_impl
