// Sockets and waits for tests that talk to the control server over loopback.
#pragma once

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "wait_until.h"

namespace loopback {

// Polls condition until it holds or the time is up; true when it held.
using test_support::WaitUntil;

inline int LocalPort(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return -1;
  return ntohs(address.sin_port);
}

inline sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// A listening socket on 127.0.0.1 (port 0: any), or -1.
inline int Listen(int port = 0) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = Loopback(port);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 4) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A port that was free a moment ago.
inline int FreePort() {
  const int fd = Listen();
  const int port = LocalPort(fd);
  close(fd);
  return port;
}

// Makes the listening socket on port fail under its owner, as a dying network stack would: accept
// then reports an error while nobody stops the server.
inline bool BreakListeningSocket(int port) {
  DIR* fds = opendir("/proc/self/fd");
  bool broken = false;
  while (dirent* entry = readdir(fds)) {
    const int fd = std::atoi(entry->d_name);
    int listening = 0;
    socklen_t length = sizeof listening;
    if (fd > 2 && getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) == 0 &&
        listening && LocalPort(fd) == port) {
      broken = shutdown(fd, SHUT_RDWR) == 0;
    }
  }
  closedir(fds);
  return broken;
}

// A client connection to 127.0.0.1:port, or -1.
inline int Connect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = Loopback(port);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

inline bool SendAll(int fd, const std::string& bytes) {
  return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// Everything the peer sends until it closes the connection or 5 s have passed.
inline std::string ReceiveAll(int fd) {
  timeval timeout{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  std::string bytes;
  char buffer[4096];
  ssize_t n;
  while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) bytes.append(buffer, static_cast<size_t>(n));
  return bytes;
}

// What the peer sends until the bytes received end with ending, it closes the connection, or 5 s
// have passed.
inline std::string ReceiveUntil(int fd, const std::string& ending) {
  timeval timeout{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  std::string bytes;
  char byte;
  while (!bytes.ends_with(ending) && recv(fd, &byte, 1, 0) == 1) bytes += byte;
  return bytes;
}

// Entries of a /proc folder, such as /proc/self/fd or /proc/self/task.
inline int CountEntries(const char* folder) {
  int count = 0;
  DIR* entries = opendir(folder);
  while (dirent* entry = readdir(entries)) count += entry->d_name[0] != '.';
  closedir(entries);
  return count;
}

// True once the server's end of the connection from clientPort has read every byte sent to it.
inline bool ServerHasReadAll(int serverPort, int clientPort) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // header
  char wanted[64];
  std::snprintf(wanted, sizeof wanted, "0100007F:%04X 0100007F:%04X", serverPort, clientPort);
  while (std::getline(table, line)) {
    if (line.find(wanted) == std::string::npos) continue;
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues;
    fields >> slot >> local >> remote >> state >> queues;
    return queues.substr(queues.find(':') + 1) == "00000000";
  }
  return false;
}

}  // namespace loopback
