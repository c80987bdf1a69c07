// The Windows form of the pipe server's transport: instances of \\.\pipe\NAME made with
// CreateNamedPipeW for overlapped I/O in byte mode, as a .NET NamedPipeServerStream makes them.
#pragma once

#include <windows.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

// One overlapped call with an event of its own: waited for within a time-out, cancelled when it
// runs out.
class OverlappedCall {
 public:
  OverlappedCall() { record.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr); }
  ~OverlappedCall() { CloseHandle(record.hEvent); }
  OverlappedCall(const OverlappedCall&) = delete;
  OverlappedCall& operator=(const OverlappedCall&) = delete;

  OVERLAPPED* Record() { return &record; }

  // started: what the call returned. True when it completed within the wait, with *bytes moved;
  // otherwise GetLastError says why (ERROR_OPERATION_ABORTED when the wait ran out).
  bool Finish(HANDLE handle, BOOL started, DWORD* bytes, std::chrono::milliseconds wait) {
    if (!started && GetLastError() != ERROR_IO_PENDING) return false;
    const DWORD ms = wait.count() > 0 ? static_cast<DWORD>(wait.count()) : 0;
    if (WaitForSingleObject(record.hEvent, ms) != WAIT_OBJECT_0) CancelIoEx(handle, &record);
    return GetOverlappedResult(handle, &record, bytes, TRUE) != FALSE;
  }

 private:
  OVERLAPPED record{};
};

// One connected pipe instance.
class PipeChannel {
 public:
  PipeChannel() = default;
  explicit PipeChannel(HANDLE pipe) : pipe(pipe) {}
  PipeChannel(PipeChannel&& other) noexcept
      : pipe(std::exchange(other.pipe, INVALID_HANDLE_VALUE)) {}
  PipeChannel& operator=(PipeChannel&& other) noexcept {
    Close();
    pipe = std::exchange(other.pipe, INVALID_HANDLE_VALUE);
    return *this;
  }
  ~PipeChannel() { Close(); }

  bool IsOpen() const { return pipe != INVALID_HANDLE_VALUE; }

  bool Send(std::string_view bytes) {
    while (!bytes.empty()) {
      OverlappedCall call;
      DWORD n = 0;
      const BOOL started =
          WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, call.Record());
      if (!call.Finish(pipe, started, &n, std::chrono::seconds(30)) || n == 0) return false;
      bytes.remove_prefix(n);
    }
    return true;
  }

  // Bytes read into buffer; 0 when the client closed, -1 when nothing came within the wait.
  long long Receive(char* buffer, size_t size, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
      OverlappedCall call;
      DWORD n = 0;
      const BOOL started = ReadFile(pipe, buffer, static_cast<DWORD>(size), nullptr, call.Record());
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (call.Finish(pipe, started, &n, left)) {
        if (n > 0) return n;
        continue;  // a zero-byte write of the client
      }
      return GetLastError() == ERROR_OPERATION_ABORTED ? -1 : 0;
    }
  }

  void Close() {
    if (pipe != INVALID_HANDLE_VALUE) CloseHandle(pipe);
    pipe = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE pipe = INVALID_HANDLE_VALUE;
};

// Keeps one listening instance at all times, as a server that waits for its next client does: a
// client that comes before Accept connects to it and is taken by the next Accept.
class PipeListener {
 public:
  explicit PipeListener(const std::string& name)
      : path(L"\\\\.\\pipe\\" + std::wstring(name.begin(), name.end())),
        listening(NewInstance(FILE_FLAG_FIRST_PIPE_INSTANCE)) {
    if (listening == INVALID_HANDLE_VALUE)
      throw std::runtime_error("CreateNamedPipeW " + name + ": error " +
                               std::to_string(GetLastError()));
  }
  ~PipeListener() {
    if (listening != INVALID_HANDLE_VALUE) CloseHandle(listening);
  }
  PipeListener(const PipeListener&) = delete;
  PipeListener& operator=(const PipeListener&) = delete;

  PipeChannel Accept(std::chrono::milliseconds timeout) {
    if (listening == INVALID_HANDLE_VALUE) listening = NewInstance(0);
    if (listening == INVALID_HANDLE_VALUE) return PipeChannel();
    OverlappedCall call;
    const BOOL started = ConnectNamedPipe(listening, call.Record());
    DWORD ignored = 0;
    const bool connected = (!started && GetLastError() == ERROR_PIPE_CONNECTED) ||
                           call.Finish(listening, started, &ignored, timeout);
    if (!connected) return PipeChannel();
    PipeChannel channel(std::exchange(listening, NewInstance(0)));
    return channel;
  }

 private:
  HANDLE NewInstance(DWORD firstFlag) const {
    return CreateNamedPipeW(path.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | firstFlag,
                            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT,
                            PIPE_UNLIMITED_INSTANCES, kBufferBytes, kBufferBytes, 0, nullptr);
  }

  // With no buffer a write waits until the other end reads, and this server reads only when a test
  // asks: a socket's buffer, as the Unix form has.
  static constexpr DWORD kBufferBytes = 65536;

  std::wstring path;
  HANDLE listening;
};
