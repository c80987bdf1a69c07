// The client end of a named pipe: a connected Unix stream socket. Transfers that cannot finish at
// once wait in order, reads and writes each in their own queue, and a completion thread of the
// connection finishes them as the socket becomes ready.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <thread>

#include "io_object.h"

namespace winapi_impl {

class PipeConnection final : public IoObject {
 public:
  // Connects to the pipe server's socket; null with error set when that fails.
  static std::shared_ptr<PipeConnection> Connect(const std::string& socketPath, DWORD desiredAccess,
                                                 bool overlapped, DWORD& error);
  PipeConnection(int socket, int wakeEvent, DWORD desiredAccess, bool overlapped);
  ~PipeConnection() override;

  DWORD StartRead(void* buffer, DWORD length, OVERLAPPED& record) override;
  DWORD StartWrite(const void* buffer, DWORD length, OVERLAPPED& record) override;
  bool CancelPending(const OVERLAPPED* which) override;
  void OnClose() override;

 private:
  struct Transfer {
    OVERLAPPED* record;
    char* data;  // the caller's buffer: read into, or written from
    DWORD length;
    DWORD done;
  };
  enum class Progress { Blocked, Finished };
  // Moves a transfer on as far as the socket allows, without blocking; with mutex held.
  using Step = Progress (PipeConnection::*)(Transfer& transfer, DWORD& error);

  Progress Receive(Transfer& transfer, DWORD& error);
  Progress Send(Transfer& transfer, DWORD& error);
  // Finishes the transfer at once when the queue is empty and the socket allows, else queues it.
  DWORD Begin(std::deque<Transfer>& queue, Transfer transfer, Step step);
  // Finishes queued transfers in order until one blocks.
  void Advance(std::deque<Transfer>& queue, Step step);
  // Completes the matching pending transfers as aborted; with mutex held.
  bool AbortTransfers(const OVERLAPPED* which);
  void RunCompletions();
  void Wake();
  void Shut();

  const int socket;
  const int wakeEvent;
  const DWORD access;
  bool closed = false;
  std::deque<Transfer> reads;
  std::deque<Transfer> writes;
  std::thread completions;
};

}  // namespace winapi_impl
