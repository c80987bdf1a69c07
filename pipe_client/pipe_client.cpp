#include "pipe_client.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <new>
#include <system_error>

#include "line_framer.h"
#include "log.h"
#include "winapi/pipes.h"
#include "winapi/sync.h"

namespace tessock {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kFirstBackoff{100};
constexpr milliseconds kLongestBackoff{2000};
constexpr milliseconds kBackoffStep{50};
constexpr DWORD kInstanceWaitMs = 100;
constexpr size_t kShortLineBytes = 512;

bool IsValid(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

// A manual-reset event for overlapped records, closed with its owner; null when it could not be made.
struct TransferEvent {
  TransferEvent() = default;
  TransferEvent(const TransferEvent&) = delete;
  TransferEvent& operator=(const TransferEvent&) = delete;
  ~TransferEvent() {
    if (handle != nullptr) CloseHandle(handle);
  }
  const HANDLE handle = CreateEventW(nullptr, TRUE, FALSE, nullptr);
};

// The name is read as Latin-1: each byte becomes the UTF-16 code unit of the same value.
std::wstring WidenPipePath(const std::string& path) {
  std::wstring wide;
  wide.reserve(path.size());
  for (unsigned char byte : path) wide += static_cast<wchar_t>(byte);
  return wide;
}

}  // namespace

PipeClient& PipeClient::Instance() {
  static PipeClient client;
  return client;
}

PipeClient::~PipeClient() {
  // The host stops the client before it unloads the library. When it did not, the thread must still
  // end here: it runs code that is about to be unmapped, and destroying a std::thread that is still
  // joinable would end the process.
  if (!thread.joinable()) return;
  RequestStop();
  thread.join();
  ClosePipe();
}

bool PipeClient::Start(const std::string& name) {
  std::unique_lock lock(stateMutex);
  AwaitStopInProgress(lock);
  if (running) {
    if (name == pipeName) return true;
    Log(kLogWarning, "TSK: Start called while already running with different pipe name; ignoring");
    return false;
  }
  if (name.empty()) {
    Log(kLogError, "TSK: Start called with empty pipe name");
    return false;
  }
  pipeName = name;
  pipePath = "\\\\.\\pipe\\" + name;
  const std::string startedLine = "TSK: client started for pipe " + pipePath;
  stopRequested = false;
  running = true;
  try {
    thread = std::thread(&PipeClient::RunConnectLoop, this);
  } catch (const std::system_error&) {
    // Without its thread the client cannot run: refuse the start and stay stopped.
    running = false;
    pipeName.clear();
    pipePath.clear();
    return false;
  }
  Log(kLogInfo, startedLine.c_str());
  return true;
}

void PipeClient::Stop() {
  std::unique_lock lock(stateMutex);
  AwaitStopInProgress(lock);
  if (!running) return;
  // Called from the log callback on the client thread, Stop would join its own thread.
  if (thread.get_id() == std::this_thread::get_id()) return;
  RequestStop();
  std::thread clientThread = std::move(thread);
  lock.unlock();

  clientThread.join();

  lock.lock();
  running = false;
  connected = false;
  pipeName.clear();
  pipePath.clear();
  ClosePipe();
  {
    std::lock_guard queueLock(queueMutex);
    inbound.clear();
    NoteDequeueWork();
  }
  Log(kLogInfo, "TSK: client stopped");
  stopFinished.notify_all();
}

void PipeClient::AwaitStopInProgress(std::unique_lock<std::mutex>& stateLock) {
  stopFinished.wait(stateLock, [this] { return !(running && stopRequested); });
}

void PipeClient::RequestStop() {
  stopRequested = true;
  const HANDLE handle = pipe.load();
  if (IsValid(handle)) CancelIoEx(handle, nullptr);
}

void PipeClient::RunConnectLoop() {
  try {
    const std::wstring path = WidenPipePath(pipePath);
    milliseconds backoff = kFirstBackoff;
    while (!stopRequested) {
      WaitNamedPipeW(path.c_str(), kInstanceWaitMs);
      const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
      if (!IsValid(handle)) {
        WaitBackoff(backoff);
        continue;
      }
      DWORD mode = PIPE_READMODE_BYTE;
      SetNamedPipeHandleState(handle, &mode, nullptr, nullptr);
      pipe = handle;
      connected = true;
      Log(kLogInfo, "TSK: connected to Tauri server");
      const bool delivered = ReadLoop();
      connected = false;
      ClosePipe();
      if (!stopRequested) Log(kLogInfo, "TSK: disconnected, will retry");
      // A server that accepts and drops at once would otherwise be reconnected to in a tight loop:
      // only a connection that brought something is followed at once.
      if (delivered) {
        backoff = kFirstBackoff;
      } else {
        WaitBackoff(backoff);
      }
    }
  } catch (const std::exception&) {
    // Out of memory for the path: the thread ends; Stop still finds it and joins it.
  }
  connected = false;
  ClosePipe();
}

void PipeClient::WaitBackoff(milliseconds& backoff) {
  for (milliseconds waited{0}; waited < backoff && !stopRequested; waited += kBackoffStep) {
    std::this_thread::sleep_for(kBackoffStep);
  }
  backoff = (std::min<milliseconds>)(backoff * 2, kLongestBackoff);
}

bool PipeClient::ReadLoop() {
  const HANDLE handle = pipe.load();
  if (!IsValid(handle)) return false;
  // One event serves every read of the connection: each read resets it as it starts.
  const TransferEvent event;
  if (event.handle == nullptr) return false;
  LineFramer framer;
  bool delivered = false;
  while (!stopRequested) {
    OVERLAPPED overlapped{};
    overlapped.hEvent = event.handle;
    char chunk[kPipeReadChunkBytes];
    DWORD bytes = 0;
    const BOOL started = ReadFile(handle, chunk, kPipeReadChunkBytes, &bytes, &overlapped);
    const bool read = FinishTransfer(handle, overlapped, started, bytes);
    if (!read || bytes == 0) return delivered;
    delivered = true;
    try {
      framer.Feed(chunk, bytes, [this](std::string message) { QueueMessage(std::move(message)); });
    } catch (const std::bad_alloc&) {
      // A line too long to hold ends the connection as a break would.
      return true;
    }
  }
  return delivered;
}

bool PipeClient::FinishTransfer(HANDLE handle, OVERLAPPED& overlapped, BOOL started, DWORD& bytes) {
  if (started) return true;
  if (GetLastError() != ERROR_IO_PENDING) {
    bytes = 0;
    return false;
  }
  // Stop cancels what is pending when it comes. A transfer begun after the stop was requested, but
  // before this thread saw it, was not yet there to cancel: cancel it now.
  if (stopRequested) CancelIoEx(handle, &overlapped);
  return GetOverlappedResult(handle, &overlapped, &bytes, TRUE) != FALSE;
}

void PipeClient::QueueMessage(std::string message) {
  {
    std::lock_guard lock(queueMutex);
    if (inbound.size() >= kInboundQueueCapacity) {
      if (!dropWarned) Log(kLogWarning, "TSK: inbound queue full, dropping oldest messages");
      dropWarned = true;
      inbound.pop_front();
    }
    inbound.push_back(std::move(message));
  }
  // Only once the lock is free: a polling host that sees the flag takes the lock at once, and finding
  // it held would put the host to sleep until this thread woke it.
  dequeueHasWork = true;
}

void PipeClient::ClosePipe() {
  std::lock_guard lock(ioMutex);
  const HANDLE old = pipe.exchange(INVALID_HANDLE_VALUE);
  if (IsValid(old)) CloseHandle(old);
  if (sendEvent != nullptr) CloseHandle(sendEvent);
  sendEvent = nullptr;
}

bool PipeClient::Send(const char* data, int32_t length) {
  if (data == nullptr || length < 1 || !connected) return false;
  // Most messages are short: those are built on the stack.
  char shortLine[kShortLineBytes];
  std::string longLine;
  const size_t size = static_cast<size_t>(length) + 1;
  char* line = shortLine;
  if (size > sizeof shortLine) {
    longLine.resize(size);
    line = longLine.data();
  }
  std::memcpy(line, data, size - 1);
  line[size - 1] = '\n';

  std::lock_guard lock(ioMutex);
  const HANDLE handle = pipe.load();
  if (!IsValid(handle)) return false;
  // Made by the first send of a connection and kept for the others: each write resets it as it
  // starts, and ioMutex lets one write at a time use it.
  if (sendEvent == nullptr) sendEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (sendEvent == nullptr) return false;
  OVERLAPPED overlapped{};
  overlapped.hEvent = sendEvent;
  DWORD written = 0;
  const BOOL started = WriteFile(handle, line, static_cast<DWORD>(size), &written, &overlapped);
  const bool wrote = FinishTransfer(handle, overlapped, started, written);
  if (!wrote || written != size) {
    Log(kLogWarning, "TSK: SendMessage WriteFile failed");
    connected = false;
    return false;
  }
  return true;
}

bool PipeClient::TryDequeueMessage(char* buffer, int32_t capacity, int32_t* length) {
  if (buffer == nullptr || length == nullptr || capacity <= 0) return false;
  // An empty queue with no warning to re-arm: what the locked path below would find and leave.
  if (!dequeueHasWork) {
    *length = 0;
    return false;
  }
  std::lock_guard lock(queueMutex);
  if (inbound.empty()) {
    *length = 0;
    dropWarned = false;
    NoteDequeueWork();
    return false;
  }
  const std::string& oldest = inbound.front();
  // A message beyond what an int32 counts can never be taken; report the most the caller can ask for.
  *length = static_cast<int32_t>(
      (std::min<size_t>)(oldest.size(), (std::numeric_limits<int32_t>::max)()));
  if (oldest.size() > static_cast<size_t>(capacity)) return false;
  std::memcpy(buffer, oldest.data(), oldest.size());
  inbound.pop_front();
  NoteDequeueWork();
  return true;
}

}  // namespace tessock
