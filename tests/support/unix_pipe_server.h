// The server end of the named pipe \\.\pipe\NAME: on Windows a real named pipe server, elsewhere
// the Unix socket that the Windows stand-in maps the name to. Every wait is bounded, so a broken
// client fails a test instead of hanging it.
#pragma once

#ifdef _WIN32
#include "pipe_channel_windows.h"
#else
#include "pipe_channel_posix.h"
#endif

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

class PipeServerConnection {
 public:
  PipeServerConnection() = default;
  explicit PipeServerConnection(PipeChannel channel) : channel(std::move(channel)) {}

  bool IsOpen() const { return channel.IsOpen(); }
  bool Send(std::string_view bytes) { return channel.Send(bytes); }

  // The next line without its line feed; empty on time-out or when the client closed first.
  std::optional<std::string> ReadLine(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      const size_t end = pending.find('\n');
      if (end != std::string::npos) {
        std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        return line;
      }
      if (!Receive(deadline)) return std::nullopt;
    }
  }

  // Exactly count bytes, or fewer when the time ran out or the client closed.
  std::string ReadBytes(size_t count, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (pending.size() < count && Receive(deadline)) {
    }
    std::string bytes = pending.substr(0, count);
    pending.erase(0, bytes.size());
    return bytes;
  }

  // Whether the client closed its end within the time-out (bytes still arriving are dropped).
  bool WaitForClientClose(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (Receive(deadline)) pending.clear();
    return closedByClient;
  }

  void Close() { channel.Close(); }

  // The transport, for what only one platform has.
  PipeChannel& Channel() { return channel; }

 private:
  bool Receive(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    char buffer[65536];
    const long long n = channel.Receive(buffer, sizeof(buffer), left);
    if (n == 0) closedByClient = true;
    if (n <= 0) return false;
    pending.append(buffer, static_cast<size_t>(n));
    return true;
  }

  PipeChannel channel;
  std::string pending;
  bool closedByClient = false;
};

class PipeServer {
 public:
  explicit PipeServer(const std::string& name) : listener(name) {}

  // The next client, or a connection that is not open when none came within the time-out.
  PipeServerConnection Accept(std::chrono::milliseconds timeout) {
    return PipeServerConnection(listener.Accept(timeout));
  }

 private:
  PipeListener listener;
};
