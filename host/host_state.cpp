/*
 * Turns the host's counters into JSON and guards the published copy, so that the main loop can
 * replace it while other threads read it.
 */
#include "host_state.h"

#include <nlohmann/json.hpp>

namespace demo_host {

std::string HostStatus::Json() const {
  // Stays JSON null until a first input type is recorded.
  nlohmann::ordered_json last = nullptr;
  if (lastInputType) last = {{"type", *lastInputType}, {"x", lastX}, {"y", lastY}};
  const nlohmann::ordered_json state = {
      {"tick", tick},
      {"mode", mode},
      {"input", {{"count", inputCount}, {"last", last}}},
      {"commands", commands},
      {"pipe", {{"sent", pipeSent}, {"received", pipeReceived}}},
      {"undocked", undocked},
  };
  return state.dump();
}

void HostState::Publish(const HostStatus& status) {
  std::lock_guard lock(mutex);
  published = status;
}

std::string HostState::Json() const {
  // Held while the text is built, so a reader gets the fields of one publish and never a mix of
  // two.
  std::lock_guard lock(mutex);
  return published.Json();
}

}  // namespace demo_host
