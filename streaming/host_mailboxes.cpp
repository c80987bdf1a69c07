// The host's side of capture control: the mailboxes it empties, the completions it reports, the
// page's messages queued for it in off-screen mode and the heartbeat age. The host polls these from the
// editor's main thread, so none waits for a capture operation: an empty mailbox is one atomic read.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "media/monotonic_clock.h"
#include "stream_controller.h"

namespace vistrel {
namespace {

// Copies what fits of the text into a buffer of at least one byte, with a zero byte behind it.
int32_t CopyCut(const std::string& text, char* buffer, int32_t capacity) {
  const size_t count = std::min(text.size(), static_cast<size_t>(capacity) - 1);
  std::memcpy(buffer, text.data(), count);
  buffer[count] = '\0';
  return static_cast<int32_t>(count);
}

template <class Value>
void PutOut(Value* out, Value value) {
  if (out != nullptr) *out = value;
}

// The off-screen and composite mailboxes: the size fields, and a text cut to the buffer.
template <class Request>
int32_t TakeSizedRequest(Request& request, std::string Request::*text, char* buffer,
                         int32_t capacity, int32_t* fps, int32_t* width, int32_t* height,
                         float* dpr) {
  if (!request.pending) return 0;
  std::lock_guard lock(request.mutex);
  if (!request.pending) return 0;
  PutOut(fps, request.fps);
  PutOut(width, request.width);
  PutOut(height, request.height);
  PutOut(dpr, request.dpr);
  if (buffer != nullptr && capacity >= 1) CopyCut(request.*text, buffer, capacity);
  request.pending = false;
  return 1;
}

}  // namespace

int32_t StreamController::GetPendingUndockRequest() { return pendingUndock.exchange(0); }

int32_t StreamController::GetPendingRedockRequest() { return pendingRedock.exchange(0); }

void StreamController::CompleteUndock(int32_t instanceId, uint32_t window) {
  {
    std::lock_guard lock(undockMutex);
    undockInstanceId = instanceId;
    undockWindow = window;
    undockDone = true;
  }
  std::fprintf(stderr, "[VSL] Undock completed: InstanceID=%d -> OS window 0x%x\n", instanceId,
               window);
}

void StreamController::CompleteRedock(int32_t instanceId) {
  std::fprintf(stderr, "[VSL] Redock completed: InstanceID=%d\n", instanceId);
}

int32_t StreamController::GetPendingOffscreenRequest(char* buffer, int32_t capacity, int32_t* fps,
                                                     int32_t* width, int32_t* height, float* dpr) {
  return TakeSizedRequest(offscreenRequest, &OffscreenRequest::windowType, buffer, capacity, fps,
                          width, height, dpr);
}

int32_t StreamController::GetPendingCompositeRequest(char* buffer, int32_t capacity, int32_t* fps,
                                                     int32_t* width, int32_t* height, float* dpr) {
  return TakeSizedRequest(compositeRequest, &CompositeRequest::body, buffer, capacity, fps, width,
                          height, dpr);
}

int32_t StreamController::GetPendingResize(int32_t* width, int32_t* height, float* dpr) {
  if (!resizeRequest.pending) return 0;
  std::lock_guard lock(resizeRequest.mutex);
  if (!resizeRequest.pending) return 0;
  PutOut(width, resizeRequest.width);
  PutOut(height, resizeRequest.height);
  PutOut(dpr, resizeRequest.dpr);
  resizeRequest.pending = false;
  return 1;
}

int32_t StreamController::GetActiveOffscreenWindowType(char* buffer, int32_t capacity) {
  std::lock_guard lock(activeWindowTypeMutex);
  if (activeWindowType.empty() || buffer == nullptr || capacity < 1) return 0;
  return CopyCut(activeWindowType, buffer, capacity);
}

int32_t StreamController::GetPendingInput(char* buffer, int32_t capacity) {
  if (buffer == nullptr || capacity < 2) return 0;
  std::lock_guard lock(inputMutex);
  if (inputQueue.empty()) {
    inputQueueWarned = false;
    return 0;
  }
  const int32_t count = CopyCut(inputQueue.front(), buffer, capacity);
  inputQueue.pop_front();
  return count;
}

void StreamController::QueueInputForHost(const std::string& message) {
  bool dropped = false;
  {
    std::lock_guard lock(inputMutex);
    inputQueue.push_back(message);
    if (inputQueue.size() > kInputQueueLimit) {
      inputQueue.pop_front();
      dropped = !inputQueueWarned;
      inputQueueWarned = true;
    }
  }
  if (dropped) Log(1, "[VSL-Core] Offscreen input queue full, dropping oldest messages");
}

float StreamController::GetSecondsSinceLastHeartbeat() {
  if (!heartbeatSeen) return -1.0f;
  std::lock_guard lock(heartbeatMutex);
  return static_cast<float>(MonotonicNanos() - lastHeartbeatNs) / 1000000000.0f;
}

bool StreamController::IsOffscreenActive() const { return offscreenActive; }

}  // namespace vistrel
