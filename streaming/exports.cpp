// The C exports: each reaches the process-wide controller, calls one method and turns any exception
// into the export's failure value.
#include "stream_controller.h"
#include "Vistrel.h"

using vistrel::StreamController;

namespace {

template <class Result, class Work>
Result Guarded(Result failure, Work work) noexcept {
  try {
    return work(StreamController::Instance());
  } catch (...) {
    return failure;
  }
}

template <class Work>
void Guarded(Work work) noexcept {
  try {
    work(StreamController::Instance());
  } catch (...) {
  }
}

}  // namespace

int32_t VSL_StartServer(int32_t port) {
  return Guarded(0, [&](StreamController& c) { return c.StartServer(port); });
}
void VSL_StopServer(void) {
  Guarded([](StreamController& c) { c.StopServer(); });
}
bool VSL_IsRunning(void) {
  return Guarded(false, [](StreamController& c) { return c.IsRunning(); });
}
int32_t VSL_GetBoundPort(void) {
  return Guarded(0, [](StreamController& c) { return c.BoundPort(); });
}
void VSL_SetLogCallback(VSL_LogCallback callback) {
  Guarded([&](StreamController& c) { c.SetLogCallback(callback); });
}
void VSL_SetUnityPid(int32_t pid) {
  Guarded([&](StreamController& c) { c.SetUnityPid(pid); });
}
bool VSL_PushFrame(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride) {
  return Guarded(false,
                 [&](StreamController& c) { return c.PushFrame(pixels, width, height, stride); });
}
bool VSL_StartCapture(uint32_t windowId, int32_t fps, int32_t width, int32_t height) {
  return Guarded(false,
                 [&](StreamController& c) { return c.StartCapture(windowId, fps, width, height); });
}
bool VSL_StartOffscreenCapture(int32_t fps, int32_t width, int32_t height) {
  return Guarded(false,
                 [&](StreamController& c) { return c.StartOffscreenCapture(fps, width, height); });
}
void VSL_StopCapture(void) {
  Guarded([](StreamController& c) { c.StopCapture(); });
}
void VSL_CompleteUndock(int32_t instanceId, uint32_t window) {
  Guarded([&](StreamController& c) { c.CompleteUndock(instanceId, window); });
}
void VSL_CompleteRedock(int32_t instanceId) {
  Guarded([&](StreamController& c) { c.CompleteRedock(instanceId); });
}
int32_t VSL_GetPendingUndockRequest(void) {
  return Guarded(0, [](StreamController& c) { return c.GetPendingUndockRequest(); });
}
int32_t VSL_GetPendingRedockRequest(void) {
  return Guarded(0, [](StreamController& c) { return c.GetPendingRedockRequest(); });
}
int32_t VSL_GetPendingOffscreenRequest(char* buffer, int32_t capacity, int32_t* fps, int32_t* width,
                                       int32_t* height, float* dpr) {
  return Guarded(0, [&](StreamController& c) {
    return c.GetPendingOffscreenRequest(buffer, capacity, fps, width, height, dpr);
  });
}
int32_t VSL_GetPendingCompositeRequest(char* buffer, int32_t capacity, int32_t* fps, int32_t* width,
                                       int32_t* height, float* dpr) {
  return Guarded(0, [&](StreamController& c) {
    return c.GetPendingCompositeRequest(buffer, capacity, fps, width, height, dpr);
  });
}
int32_t VSL_GetPendingResize(int32_t* width, int32_t* height, float* dpr) {
  return Guarded(0, [&](StreamController& c) { return c.GetPendingResize(width, height, dpr); });
}
int32_t VSL_GetActiveOffscreenWindowType(char* buffer, int32_t capacity) {
  return Guarded(
      0, [&](StreamController& c) { return c.GetActiveOffscreenWindowType(buffer, capacity); });
}
int32_t VSL_GetPendingInput(char* buffer, int32_t capacity) {
  return Guarded(0, [&](StreamController& c) { return c.GetPendingInput(buffer, capacity); });
}
float VSL_GetSecondsSinceLastHeartbeat(void) {
  return Guarded(-1.0f, [](StreamController& c) { return c.GetSecondsSinceLastHeartbeat(); });
}
bool VSL_IsOffscreenActive(void) {
  return Guarded(false, [](StreamController& c) { return c.IsOffscreenActive(); });
}
int32_t VSL_GetStreamStatusJson(char* buffer, int32_t capacity, int32_t* length) {
  return Guarded(
      0, [&](StreamController& c) { return c.GetStreamStatusJson(buffer, capacity, length); });
}
bool VSL_SendDataChannelMessage(const char* data, int32_t length) {
  return Guarded(false,
                 [&](StreamController& c) { return c.SendDataChannelMessage(data, length); });
}
bool VSL_UpdateWindowList(const char* json) {
  return Guarded(false, [&](StreamController& c) { return c.UpdateWindowList(json); });
}
int32_t VSL_GetWindowListJson(char* buffer, int32_t capacity, int32_t* length) {
  return Guarded(
      0, [&](StreamController& c) { return c.GetWindowListJson(buffer, capacity, length); });
}
