// The POSIX form of the pipe server's transport: \\.\pipe\NAME as the Windows stand-in lays it out,
// a Unix socket at $TMPDIR/CoreFxPipe_NAME (the path .NET uses for named pipes on Unix).
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

// One accepted connection.
class PipeChannel {
 public:
  PipeChannel() = default;
  explicit PipeChannel(int fd) : fd(fd) {}
  PipeChannel(PipeChannel&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
  PipeChannel& operator=(PipeChannel&& other) noexcept {
    Close();
    fd = std::exchange(other.fd, -1);
    return *this;
  }
  ~PipeChannel() { Close(); }

  bool IsOpen() const { return fd >= 0; }
  int Fd() const { return fd; }

  bool Send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

  // Bytes read into buffer; 0 when the client closed, -1 when nothing came within the wait.
  long long Receive(char* buffer, size_t size, std::chrono::milliseconds wait) {
    pollfd fds{fd, POLLIN, 0};
    if (::poll(&fds, 1, static_cast<int>(wait.count())) <= 0) return -1;
    const ssize_t n = ::recv(fd, buffer, size, 0);
    return n < 0 ? 0 : n;
  }

  // Stops reading: the client's writes fail from now on while its reads still work.
  void ShutdownRead() { ::shutdown(fd, SHUT_RD); }

  void Close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }

 private:
  int fd = -1;
};

// The listening socket; clients that come before Accept wait in its backlog.
class PipeListener {
 public:
  // The socket that \\.\pipe\NAME maps to under the current TMPDIR.
  static std::string SocketPathFor(const std::string& name) {
    const char* tmpdir = std::getenv("TMPDIR");
    std::string directory = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
    if (directory.back() != '/') directory += '/';
    return directory + "CoreFxPipe_" + name;
  }

  explicit PipeListener(const std::string& name) : path(SocketPathFor(name)) {
    fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(fd, 16) != 0) {
      throw std::runtime_error("cannot listen on " + path);
    }
  }
  ~PipeListener() {
    ::close(fd);
    ::unlink(path.c_str());
  }
  PipeListener(const PipeListener&) = delete;
  PipeListener& operator=(const PipeListener&) = delete;

  PipeChannel Accept(std::chrono::milliseconds timeout) {
    pollfd fds{fd, POLLIN, 0};
    if (::poll(&fds, 1, static_cast<int>(timeout.count())) <= 0) return PipeChannel();
    return PipeChannel(::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC));
  }

 private:
  std::string path;
  int fd = -1;
};
