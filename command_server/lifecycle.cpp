// The process-wide server object, Start and Stop.
#include <mutex>

#include "busy_proxy.h"
#include "command_server.h"
#include "log.h"
#include "protocol_text.h"
#include "wire.h"

namespace cordane {
namespace {

// Windows Sockets is started once per process and never cleaned up; a failure is final.
bool WinsockReady() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] {
    WSADATA data;
    ready = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  });
  return ready;
}

void JoinIfJoinable(std::thread& thread) {
  if (thread.joinable()) thread.join();
}

}  // namespace

CommandServer& CommandServer::Instance() {
  static CommandServer server;
  return server;
}

// Unloading the library while it runs is safe for the server's own threads: the Stop here joins
// every one of them before the code they run goes away.
CommandServer::~CommandServer() { Stop(nullptr, false); }

int32_t CommandServer::Start(int32_t port, int32_t maxBytes, std::string newStatusFilePath,
                             std::string newProjectPath, int32_t newStreamPort) {
  // A Start that comes while a Stop is still tearing down waits for that Stop to finish.
  std::lock_guard lifecycle(lifecycleMutex);
  std::unique_lock lock(startStopMutex);
  if (running.load()) return boundPort.load();
  if (!WinsockReady()) return -1;
  maxMessageBytes.store(maxBytes > kMinMaxMessageBytes ? maxBytes : kMinMaxMessageBytes);

  SOCKET listener = socket(AF_INET6, SOCK_STREAM, IPPROTO_TCP);
  if (listener == INVALID_SOCKET) return -2;
  DWORD v6Only = 0;
  setsockopt(listener, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&v6Only),
             sizeof v6Only);

  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  address.sin6_addr = in6addr_any;
  address.sin6_port = htons(static_cast<u_short>(port & 0xFFFF));
  if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    CloseSocket(listener);
    return -3;
  }
  if (listen(listener, kListenBacklog) != 0) {
    CloseSocket(listener);
    return -4;
  }
  sockaddr_in6 bound{};
  int boundLength = sizeof bound;
  if (getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &boundLength) != 0) {
    CloseSocket(listener);
    return -5;
  }

  listenSocket = listener;
  boundPort.store(ntohs(bound.sin6_port));
  {
    // Before the threads, so that a client accepted at once is greeted with the new project root.
    std::lock_guard config(configMutex);
    statusFilePath = std::move(newStatusFilePath);
    projectPath = std::move(newProjectPath);
  }
  running.store(true);
  try {
    acceptThread = std::thread([this] { AcceptLoop(); });
    dispatcherThread = std::thread([this] { RunResponseDispatcher(); });
  } catch (const std::exception&) {
    // Without its threads the server cannot serve: the start is undone and reported like a socket
    // that could not be made ready. The accept loop reads listenSocket under the lock, so it is
    // released before the join.
    running.store(false);
    listenSocket = INVALID_SOCKET;
    lock.unlock();
    CloseSocket(listener);
    JoinIfJoinable(acceptThread);
    boundPort.store(0);
    return -2;
  }
  StartBusyProxyThread();
  streamPort.exchange(newStreamPort);
  WriteStatusFile();
  LogMessage("Cordane started on port " + std::to_string(boundPort.load()));
  return boundPort.load();
}

void CommandServer::Stop(const char* reason, bool stopProxy) {
  std::lock_guard lifecycle(lifecycleMutex);
  {
    std::lock_guard lock(startStopMutex);
    if (!running.load()) return;
    if (stopProxy) StopBusyProxyThread();
    running.store(false);
  }
  LogMessage("Cordane stopping");
  {
    std::string cut = CutStopReason(reason);
    std::lock_guard config(configMutex);
    stopReason = std::move(cut);
  }
  WriteStatusFile();

  SOCKET listener;
  {
    std::lock_guard lock(startStopMutex);
    listener = listenSocket;
    listenSocket = INVALID_SOCKET;
  }
  CloseSocket(listener);
  responseCv.notify_all();

  const std::vector<std::shared_ptr<ClientSession>> sessions = SnapshotClients();
  for (const auto& session : sessions) CloseClient(*session);

  JoinIfJoinable(acceptThread);
  JoinIfJoinable(dispatcherThread);
  // Readers first: only a reader starts a writer.
  sessionThreads.JoinAll();
  writerThreads.JoinAll();
  {
    std::lock_guard lock(clientsMutex);
    clients.clear();
  }
  {
    std::lock_guard lock(pendingMutex);
    pending.clear();
  }
  {
    std::lock_guard lock(queueMutex);
    commandQueue.clear();
    dequeuedCommands.clear();
    queuedCommandBytes = 0;
    NoteQueueChange();
  }
  {
    std::lock_guard lock(responseMutex);
    responses.clear();
    responsesWaiting.store(false, std::memory_order_relaxed);
  }
  boundPort.store(0);
  LogMessage("Cordane stopped.");
}

}  // namespace cordane
