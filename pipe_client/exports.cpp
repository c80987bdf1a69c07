// The flat C interface: reach the client, call one method, let no exception out.
#include "Tessock.h"
#include "log.h"
#include "pipe_client.h"

using tessock::PipeClient;

TSK_API int32_t TSK_StartClient(const char* pipeName) {
  if (pipeName == nullptr) return 0;
  try {
    return PipeClient::Instance().Start(pipeName) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

TSK_API void TSK_StopClient(void) {
  try {
    PipeClient::Instance().Stop();
  } catch (...) {
  }
}

TSK_API int32_t TSK_SendMessage(const char* data, int32_t length) {
  try {
    return PipeClient::Instance().Send(data, length) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

TSK_API int32_t TSK_TryDequeueMessage(char* buffer, int32_t capacity, int32_t* length) {
  try {
    return PipeClient::Instance().TryDequeueMessage(buffer, capacity, length) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

TSK_API int32_t TSK_IsConnected(void) { return PipeClient::Instance().IsConnected() ? 1 : 0; }

TSK_API int32_t TSK_IsRunning(void) { return PipeClient::Instance().IsRunning() ? 1 : 0; }

TSK_API void TSK_SetLogCallback(LogCallback callback) { tessock::SetLogCallback(callback); }
