// A blocking framed client connection and the raw framed echo server that the command server is
// measured against.
#pragma once

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace cordane_bench {

// A blocking framed connection: 8-byte big-endian length, then the payload.
class FramedSocket {
 public:
  explicit FramedSocket(int connected) : fd(connected) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  static FramedSocket Connect(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      throw std::runtime_error("connect");
    return FramedSocket(fd);
  }
  // Bounds every later receive: a reply that never comes fails the read instead of hanging it.
  void SetReceiveTimeout(std::chrono::seconds wait) {
    timeval limit{static_cast<time_t>(wait.count()), 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  }
  FramedSocket(FramedSocket&& other) noexcept : fd(other.fd) { other.fd = -1; }
  ~FramedSocket() {
    if (fd >= 0) close(fd);
  }

  bool ReadExactly(char* buffer, size_t count) {
    while (count > 0) {
      ssize_t n = recv(fd, buffer, count, 0);
      if (n <= 0) return false;
      buffer += n;
      count -= static_cast<size_t>(n);
    }
    return true;
  }
  bool ReadLine() {
    char c = 0;
    while (c != '\n') {
      if (!ReadExactly(&c, 1)) return false;
    }
    return true;
  }
  // Header and payload in one send, as the server writes a frame of this size.
  void WriteFrame(const std::string& payload) {
    std::string frame(8, '\0');
    uint64_t length = payload.size();
    for (int i = 7; i >= 0; --i, length >>= 8) frame[i] = static_cast<char>(length & 0xFF);
    frame += payload;
    send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
  }
  bool ReadFrame(std::string* payload) {
    unsigned char header[8];
    if (!ReadExactly(reinterpret_cast<char*>(header), sizeof header)) return false;
    uint64_t length = 0;
    for (unsigned char b : header) length = (length << 8) | b;
    payload->resize(length);
    return ReadExactly(payload->data(), length);
  }

 private:
  int fd;
};

// The reference: answers every frame with a frame of the given reply, one thread per connection.
class RawEchoServer {
 public:
  explicit RawEchoServer(std::string replyText) : reply(std::move(replyText)) {
    listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener, 64);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    acceptor = std::thread([this] {
      for (;;) {
        int fd = accept(listener, nullptr, nullptr);
        if (fd < 0) return;
        connections.emplace_back([this, fd] {
          FramedSocket connection(fd);
          std::string request;
          while (connection.ReadFrame(&request)) connection.WriteFrame(reply);
        });
      }
    });
  }
  ~RawEchoServer() {
    shutdown(listener, SHUT_RDWR);
    close(listener);
    acceptor.join();
    for (std::thread& t : connections) t.join();
  }
  int Port() const { return port; }

 private:
  std::string reply;
  int listener;
  int port;
  std::thread acceptor;
  std::vector<std::thread> connections;
};

}  // namespace cordane_bench
