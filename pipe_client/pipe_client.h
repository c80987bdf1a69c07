// The process-wide pipe client: one thread that connects to \\.\pipe\<name>, reads lines into a
// bounded queue and reconnects, and the host's calls that start, stop, send and dequeue.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "winapi/io.h"

namespace tessock {

inline constexpr size_t kInboundQueueCapacity = 4096;
inline constexpr DWORD kPipeReadChunkBytes = 4096;

class PipeClient {
 public:
  static PipeClient& Instance();
  ~PipeClient();
  PipeClient(const PipeClient&) = delete;
  PipeClient& operator=(const PipeClient&) = delete;

  bool Start(const std::string& name);
  void Stop();
  bool Send(const char* data, int32_t length);
  bool TryDequeueMessage(char* buffer, int32_t capacity, int32_t* length);
  bool IsConnected() const { return connected.load(); }
  bool IsRunning() const { return running.load(); }

 private:
  PipeClient() = default;

  void RunConnectLoop();
  // Waits out the pause before the next attempt, ending early on a stop, and doubles it up to the cap.
  void WaitBackoff(std::chrono::milliseconds& backoff);
  // Reads until the connection breaks or a stop is requested; true when any byte arrived.
  bool ReadLoop();
  void QueueMessage(std::string message);
  // Under queueMutex, after a dequeue or Stop changed inbound or dropWarned.
  void NoteDequeueWork() { dequeueHasWork = !inbound.empty() || dropWarned; }
  // Waits for a transfer that did not finish at once; false when it failed.
  bool FinishTransfer(HANDLE handle, OVERLAPPED& overlapped, BOOL started, DWORD& bytes);
  // Under ioMutex: takes the handle out of pipe and closes it, and the connection's send event.
  void ClosePipe();
  // Stop releases stateMutex while it joins the client thread; a Start or Stop arriving then waits
  // until that Stop has finished.
  void AwaitStopInProgress(std::unique_lock<std::mutex>& stateLock);
  // Sets stopRequested and cancels the I/O pending on the pipe.
  void RequestStop();

  std::atomic<bool> running{false};
  std::atomic<bool> stopRequested{false};
  std::atomic<bool> connected{false};
  std::atomic<HANDLE> pipe{INVALID_HANDLE_VALUE};
  std::mutex stateMutex;
  std::mutex ioMutex;
  std::thread thread;
  std::string pipeName;
  std::string pipePath;
  std::mutex queueMutex;
  std::deque<std::string> inbound;
  bool dropWarned = false;
  // Set after a message was queued, and set again under queueMutex whenever a dequeue changed inbound
  // or dropWarned: clear only while inbound is empty and dropWarned clear. Without it a dequeue has
  // nothing to do, and a host polling an empty queue leaves the lock to the client thread.
  std::atomic<bool> dequeueHasWork{false};
  HANDLE sendEvent = nullptr;  // under ioMutex: the overlapped event of this connection's writes
  std::condition_variable stopFinished;  // with stateMutex: a Stop cleared running
};

}  // namespace tessock
