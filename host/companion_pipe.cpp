#include "companion_pipe.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "host_log.h"
#include "unix_pipe_server.h"

namespace demo_host {
namespace {

using namespace std::chrono_literals;

// A socket file that no server answers is left from a host that did not end cleanly.
void RemoveIfStale(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  const bool refused = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 &&
                       errno == ECONNREFUSED;
  ::close(fd);
  if (refused && ::unlink(path.c_str()) == 0) HostLog("removed the stale pipe socket " + path);
}

}  // namespace

CompanionPipe::CompanionPipe(const std::string& name) : path(PipeListener::SocketPathFor(name)) {
  RemoveIfStale(path);
  server = std::make_unique<PipeServer>(name);
  thread = std::thread([this] { Serve(); });
}

CompanionPipe::~CompanionPipe() {
  running = false;
  thread.join();
}

// One client at a time, as the companion application serves the editor: lines come back prefixed.
void CompanionPipe::Serve() {
  while (running) {
    PipeServerConnection client = server->Accept(100ms);
    if (!client.IsOpen()) continue;
    HostLog("companion: the editor connected");
    while (running) {
      const std::optional<std::string> line = client.ReadLine(100ms);
      if (!line) {
        if (client.WaitForClientClose(0ms)) break;
        continue;
      }
      HostLog("companion received: " + *line);
      if (!client.Send("echo: " + *line + "\n")) break;
    }
    HostLog("companion: the editor disconnected");
  }
}

}  // namespace demo_host
