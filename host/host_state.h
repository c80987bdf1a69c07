// What the host has done so far, as the viewer page's GET /state and the "get_state" command
// report it. The main loop publishes a copy every tick; readers on other threads take the JSON.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace demo_host {

struct HostStatus {
  int64_t tick = 0;
  std::string mode = "none";  // none, window, region or offscreen
  int64_t inputCount = 0;     // mouse and keyboard events that reached the scene
  std::optional<std::string> lastInputType;
  int lastX = 0, lastY = 0;  // scene pixels of the last mouse event
  int64_t commands = 0;      // commands executed
  int64_t pipeSent = 0, pipeReceived = 0;
  std::vector<int32_t> undocked;  // InstanceIDs of the views in windows of their own

  std::string Json() const;
};

class HostState {
 public:
  void Publish(const HostStatus& status);
  std::string Json() const;

 private:
  mutable std::mutex mutex;
  HostStatus published;
};

}  // namespace demo_host
