// A stand-in for the companion desktop application: the server end of its named pipe, on the Unix
// socket the pipe's name maps to, echoing every line it receives back to the client.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

class PipeServer;

namespace demo_host {

class CompanionPipe {
 public:
  // Listens at once; throws std::runtime_error when the name is taken by a live server.
  explicit CompanionPipe(const std::string& name);
  // Stops serving and removes the socket file.
  ~CompanionPipe();
  CompanionPipe(const CompanionPipe&) = delete;
  CompanionPipe& operator=(const CompanionPipe&) = delete;

  const std::string& Path() const { return path; }

 private:
  void Serve();

  std::string path;
  std::unique_ptr<PipeServer> server;
  std::atomic<bool> running{true};
  std::thread thread;
};

}  // namespace demo_host
