// The host's own web server on 127.0.0.1: the viewer page's files, /config.json (where the page
// finds the control API and the command server) and /state (what the host has done).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace demo_host {

class ViewerServer {
 public:
  // configJson: the body of /config.json; state: the body of /state, asked for each request.
  ViewerServer(const std::string& directory, std::string configJson,
               std::function<std::string()> state);
  ~ViewerServer();
  ViewerServer(const ViewerServer&) = delete;
  ViewerServer& operator=(const ViewerServer&) = delete;

  // The bound port (port 0: any free one), or 0 when it cannot listen.
  int Start(int port);
  void Stop();

 private:
  void ServeFile(const std::string& path, std::string& body, std::string& type, int& status) const;

  std::string directory;  // canonical, no trailing slash
  std::string configJson;
  std::function<std::string()> state;
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
};

}  // namespace demo_host
