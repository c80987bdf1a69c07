// The C interface: each export reaches the process-wide server, calls one method and lets no
// exception out.
#include <string>

#include "Cordane.h"
#include "busy_proxy.h"
#include "command_server.h"
#include "log.h"

using cordane::CommandServer;

namespace {

constexpr int32_t kAbiVersion = 2;

template <class Result, class Call>
Result Guarded(Result failure, Call call) noexcept {
  try {
    return call(CommandServer::Instance());
  } catch (...) {
    return failure;
  }
}

template <class Call>
void GuardedVoid(Call call) noexcept {
  try {
    call(CommandServer::Instance());
  } catch (...) {
  }
}

int32_t AsInt(bool value) { return value ? 1 : 0; }

}  // namespace

int32_t CDT_StartBridge(int32_t port, int32_t maxMessageBytes, const char* statusFilePath,
                        const char* projectPath, int32_t, int32_t streamPort) {
  return Guarded<int32_t>(-2, [&](CommandServer& server) {
    return server.Start(port, maxMessageBytes, statusFilePath ? statusFilePath : "",
                        projectPath ? projectPath : "", streamPort);
  });
}

void CDT_Stop(void) {
  GuardedVoid([](CommandServer& server) { server.Stop(nullptr, true); });
}

void CDT_StopWithReason(const char* reason) {
  GuardedVoid([&](CommandServer& server) { server.Stop(reason, true); });
}

int32_t CDT_IsRunning(void) {
  return Guarded<int32_t>(0, [](CommandServer& server) { return AsInt(server.IsRunning()); });
}

int32_t CDT_GetBoundPort(void) {
  return Guarded<int32_t>(0, [](CommandServer& server) { return server.BoundPort(); });
}

int32_t CDT_GetAbiVersion(void) { return kAbiVersion; }

void CDT_SetStreamPort(int32_t port) {
  GuardedVoid([&](CommandServer& server) { server.SetStreamPort(port); });
}

void Log_SetCallback(LogCallback callback) { cordane::SetLogCallback(callback); }

int32_t CDT_GetConnectionCount(void) {
  return Guarded<int32_t>(0, [](CommandServer& server) { return server.ConnectionCount(); });
}

int32_t CDT_GetClientsJson(char* buffer, int32_t capacity, int32_t* length) {
  return Guarded<int32_t>(0, [&](CommandServer& server) {
    return AsInt(server.GetClientsJson(buffer, capacity, length));
  });
}

int32_t CDT_TryDequeueCommand(uint64_t* commandId, char* buffer, int32_t capacity,
                              int32_t* length) {
  return Guarded<int32_t>(0, [&](CommandServer& server) {
    return AsInt(server.TryDequeueCommand(commandId, buffer, capacity, length));
  });
}

int32_t CDT_TryBeginCommand(uint64_t commandId) {
  return Guarded<int32_t>(
      0, [&](CommandServer& server) { return AsInt(server.TryBeginCommand(commandId)); });
}

int32_t CDT_EnqueueResponse(uint64_t commandId, const char* data, int32_t length) {
  return Guarded<int32_t>(0, [&](CommandServer& server) {
    return AsInt(server.EnqueueResponse(commandId, data, length));
  });
}

int32_t CDT_NotifyAll(const char* data, int32_t length) {
  return Guarded<int32_t>(
      0, [&](CommandServer& server) { return AsInt(server.NotifyAll(data, length)); });
}

void CDT_PauseManagedCommandProcessing(void) {
  GuardedVoid([](CommandServer& server) { server.PauseManagedCommandProcessing(); });
}

void CDT_ResumeManagedCommandProcessing(void) {
  GuardedVoid([](CommandServer& server) { server.ResumeManagedCommandProcessing(); });
}

void CDT_SetEditorBusyProxyEnabled(int32_t enabled) { cordane::SetBusyProxyEnabled(enabled != 0); }
