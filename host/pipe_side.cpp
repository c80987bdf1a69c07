/*
 * Runs the pipe client from the caller's thread, with no waiting of its own: each Exchange sends
 * at most one greeting and then drains the queue of arrived messages. What was sent or received is
 * counted, logged and returned as console lines.
 */
#include "pipe_side.h"

#include "host_log.h"

namespace demo_host {
namespace {

constexpr auto GreetingInterval = std::chrono::seconds(5);

}  // namespace

// Only a reference to the table is kept, so it must outlive this object. The 4096 bytes are a
// starting size.
PipeSide::PipeSide(const TessockApi& api) : api(api), buffer(4096) {}

bool PipeSide::Start(const std::string& pipeName) {
  // Set before the start, so that messages logged while starting aren't lost.
  api.setLogCallback(&TessockLog);
  return api.startClient(pipeName.c_str()) == 1;
}

void PipeSide::Stop() { api.stopClient(); }

std::vector<std::string> PipeSide::Exchange(int64_t tick) {
  std::vector<std::string> lines;
  const bool connected = api.isConnected() == 1;
  // Greet as soon as the connection is up, then every few seconds.
  if (connected && (!wasConnected || Clock::now() >= nextGreeting)) {
    const std::string message = "hello from the editor, tick " + std::to_string(tick);
    if (api.sendMessage(message.data(), static_cast<int32_t>(message.size())) == 1) {
      ++sent;
      HostLog("pipe sent: " + message);
      lines.push_back("Pipe sent: " + message);
    }
    // Moved on even when the send was refused, so a failed greeting is tried again after the
    // interval and not on the next tick.
    nextGreeting = Clock::now() + GreetingInterval;
  }
  // Remembering a lost connection makes the next one greet at once, even if the interval hasn't
  // run out.
  wasConnected = connected;
  for (;;) {
    int32_t length = 0;
    if (api.tryDequeueMessage(buffer.data(), static_cast<int32_t>(buffer.size()), &length) != 1) {
      // A longer message stays queued: take it again with more room.
      if (length <= static_cast<int32_t>(buffer.size())) return lines;
      // The buffer never shrinks: after a message of 10000 bytes, later ones up to that length fit
      // at the first try.
      buffer.resize(static_cast<size_t>(length));
      continue;
    }
    const std::string message(buffer.data(), static_cast<size_t>(length));
    ++received;
    HostLog("pipe received: " + message);
    lines.push_back("Pipe received: " + message);
  }
}

}  // namespace demo_host
