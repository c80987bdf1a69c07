// The process-wide command server: listener, client sessions, command queue, response routing and
// status file.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "client_session.h"
#include "command_records.h"
#include "thread_roster.h"
#include "winapi/winsock.h"

namespace cordane {

constexpr int32_t kDefaultMaxMessageBytes = 64 * 1024 * 1024;
constexpr int32_t kMinMaxMessageBytes = 1024;
constexpr int kListenBacklog = 64;
// A client whose notifications wait beyond this is too far behind and is closed.
constexpr size_t kMaxOutboundBytes = 8 * 1024 * 1024;
// A command that would take the commands waiting for the host beyond this closes its client.
constexpr size_t kMaxQueuedCommandBytes = 128 * 1024 * 1024;

class CommandServer {
 public:
  static CommandServer& Instance();
  ~CommandServer();
  CommandServer(const CommandServer&) = delete;
  CommandServer& operator=(const CommandServer&) = delete;

  int32_t Start(int32_t port, int32_t maxMessageBytes, std::string statusFilePath,
                std::string projectPath, int32_t streamPort);
  void Stop(const char* reason, bool stopProxy);
  bool IsRunning() const { return running.load(); }
  int32_t BoundPort() const { return boundPort.load(std::memory_order_relaxed); }
  void SetStreamPort(int32_t port) { streamPort.exchange(port); }

  int32_t ConnectionCount();
  bool GetClientsJson(char* buffer, int32_t capacity, int32_t* length);

  bool TryDequeueCommand(uint64_t* commandId, char* buffer, int32_t capacity, int32_t* length);
  bool TryBeginCommand(uint64_t commandId);
  bool EnqueueResponse(uint64_t commandId, const char* data, int32_t length);
  bool NotifyAll(const char* data, int32_t length);
  void PauseManagedCommandProcessing();
  void ResumeManagedCommandProcessing();

 private:
  CommandServer() = default;

  // Client sessions.
  void AcceptLoop();
  void StartSession(SOCKET socket, const sockaddr_storage& peer, int peerLength);
  void RunClientSession(const std::shared_ptr<ClientSession>& session);
  void EndSession(ClientSession& session);
  void ServeFrames(const std::shared_ptr<ClientSession>& session);
  bool HandlePayload(const std::shared_ptr<ClientSession>& session, std::string_view payload);
  void DeclarePlatform(ClientSession& session, std::string_view value);
  void DeclareVersion(const std::shared_ptr<ClientSession>& session, std::string_view value);
  void RunClientWriter(const std::shared_ptr<ClientSession>& session);
  void CloseClient(ClientSession& session);
  std::vector<std::shared_ptr<ClientSession>> SnapshotClients();
  // The answer to the project-root query; false when there is no root to give.
  bool TryHandleLocally(std::string* reply);
  std::string ProjectRoot();

  // Command queue and responses.
  // False when the command does not fit in the queue.
  bool QueueCommand(const std::shared_ptr<ClientSession>& session, std::string payload,
                    std::string requestId);
  void RemoveQueuedCommand(uint64_t commandId);
  // With queueMutex held, after every change of commandQueue.
  void NoteQueueChange();
  void DropPendingForClient(uint64_t sessionId);
  void DropQueuedForClient(uint64_t sessionId);
  void RunResponseDispatcher();
  void DispatchResponse(QueuedResponse response);

  void WriteStatusFile();

  std::atomic<bool> running{false};
  std::atomic<bool> paused{false};
  // Written by Start and Stop, read by every thread without a lock, hence atomic.
  std::atomic<int32_t> boundPort{0};
  std::atomic<int32_t> maxMessageBytes{kDefaultMaxMessageBytes};

  // A whole Start and a whole Stop, teardown included, never overlap.
  std::mutex lifecycleMutex;
  std::mutex startStopMutex;
  SOCKET listenSocket = INVALID_SOCKET;
  std::thread acceptThread;
  std::thread dispatcherThread;

  std::atomic<uint64_t> nextSessionId{1};
  std::atomic<uint64_t> nextCommandId{1};

  std::mutex clientsMutex;
  std::unordered_map<uint64_t, std::shared_ptr<ClientSession>> clients;

  std::mutex pendingMutex;
  std::unordered_map<uint64_t, PendingRequest> pending;

  std::mutex queueMutex;  // also taken for every change of paused
  std::deque<QueuedCommand> commandQueue;
  std::deque<QueuedCommand> dequeuedCommands;
  size_t queuedCommandBytes = 0;  // of the commands in both queues
  // Whether commandQueue holds any, written under queueMutex and read without it by the host's polls.
  std::atomic<bool> commandsWaiting{false};

  std::mutex responseMutex;
  std::condition_variable responseCv;
  std::deque<QueuedResponse> responses;
  // Whether responses holds any, written under responseMutex; the dispatcher reads it without the lock
  // while it looks for the next response before it sleeps.
  std::atomic<bool> responsesWaiting{false};

  ThreadRoster sessionThreads;  // one reader per accepted client
  ThreadRoster writerThreads;   // one writer per client of version 2 or more

  std::mutex configMutex;
  std::mutex statusWriteMutex;
  std::string statusFilePath;
  std::string stopReason = "stopped";
  std::string projectPath;
  std::atomic<int32_t> streamPort{0};
};

}  // namespace cordane
