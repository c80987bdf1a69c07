// The server end of a named pipe as the Windows stand-in lays it out: a Unix socket at
// $TMPDIR/CoreFxPipe_NAME. Every wait is bounded, so a broken client fails a test instead of hanging it.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

class PipeServerConnection {
 public:
  PipeServerConnection() = default;
  explicit PipeServerConnection(int fd) : fd_(fd) {}
  PipeServerConnection(PipeServerConnection&& other) noexcept
      : fd_(std::exchange(other.fd_, -1)), pending_(std::move(other.pending_)) {}
  PipeServerConnection& operator=(PipeServerConnection&& other) noexcept {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    pending_ = std::move(other.pending_);
    return *this;
  }
  ~PipeServerConnection() { Close(); }

  bool IsOpen() const { return fd_ >= 0; }
  int Fd() const { return fd_; }

  bool Send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

  // The next line without its line feed; empty on time-out or when the client closed first.
  std::optional<std::string> ReadLine(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      const size_t end = pending_.find('\n');
      if (end != std::string::npos) {
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        return line;
      }
      if (!Receive(deadline)) return std::nullopt;
    }
  }

  // Exactly count bytes, or fewer when the time ran out or the client closed.
  std::string ReadBytes(size_t count, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (pending_.size() < count && Receive(deadline)) {
    }
    std::string bytes = pending_.substr(0, count);
    pending_.erase(0, bytes.size());
    return bytes;
  }

  // Whether the client closed its end within the time-out (bytes still arriving are dropped).
  bool WaitForClientClose(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (Receive(deadline)) pending_.clear();
    return closedByClient_;
  }

  // Stops reading: the client's writes fail from now on while its reads still work.
  void ShutdownRead() { ::shutdown(fd_, SHUT_RD); }

  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  bool Receive(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd fds{fd_, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&fds, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[65536];
    const ssize_t n = ::recv(fd_, buffer, sizeof(buffer), 0);
    if (n <= 0) {
      closedByClient_ = true;
      return false;
    }
    pending_.append(buffer, static_cast<size_t>(n));
    return true;
  }

  int fd_ = -1;
  std::string pending_;
  bool closedByClient_ = false;
};

class UnixPipeServer {
 public:
  // The socket that \\.\pipe\NAME maps to under the current TMPDIR.
  static std::string SocketPathFor(const std::string& name) {
    const char* tmpdir = std::getenv("TMPDIR");
    std::string directory = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
    if (directory.back() != '/') directory += '/';
    return directory + "CoreFxPipe_" + name;
  }

  explicit UnixPipeServer(const std::string& name) : path_(SocketPathFor(name)) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof(address.sun_path) - 1);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(fd_, 16) != 0) {
      throw std::runtime_error("cannot listen on " + path_);
    }
  }
  ~UnixPipeServer() {
    ::close(fd_);
    ::unlink(path_.c_str());
  }
  UnixPipeServer(const UnixPipeServer&) = delete;
  UnixPipeServer& operator=(const UnixPipeServer&) = delete;

  // The next client, or a connection that is not open when none came within the time-out.
  PipeServerConnection Accept(std::chrono::milliseconds timeout) {
    pollfd fds{fd_, POLLIN, 0};
    if (::poll(&fds, 1, static_cast<int>(timeout.count())) <= 0) return PipeServerConnection();
    return PipeServerConnection(::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC));
  }

 private:
  std::string path_;
  int fd_ = -1;
};
