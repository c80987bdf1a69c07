// The hand-over to the host: command queue with dequeue-then-begin, pause and resume, pending
// requests, the response dispatcher and notifications.
#include <algorithm>
#include <cstring>

#include "command_server.h"
#include "json_texts.h"
#include "wire.h"

namespace cordane {
namespace {

constexpr auto kDispatcherWait = std::chrono::milliseconds(100);
// How long the dispatcher looks for the next response before it sleeps on responseCv: a few round
// trips of a tool on loopback. Waking a thread that sleeps costs about as much as one round trip, and
// a host that answers at once has its next response ready within that time.
constexpr auto kDispatcherSpin = std::chrono::microseconds(200);

// True when the command was there; its bytes leave queuedBytes with it.
bool EraseFirst(std::deque<QueuedCommand>& queue, uint64_t commandId, size_t& queuedBytes) {
  auto it = std::find_if(queue.begin(), queue.end(),
                         [&](const QueuedCommand& c) { return c.commandId == commandId; });
  if (it == queue.end()) return false;
  queuedBytes -= it->json.size();
  queue.erase(it);
  return true;
}

void EraseOfSession(std::deque<QueuedCommand>& queue, uint64_t sessionId, size_t& queuedBytes) {
  std::erase_if(queue, [&](const QueuedCommand& c) {
    if (c.sessionId != sessionId) return false;
    queuedBytes -= c.json.size();
    return true;
  });
}

// An empty backlog takes anything, so that the largest message the limit allows still goes through.
bool FitsBacklog(size_t backlog, size_t size, size_t bound) {
  return backlog == 0 || size <= bound - std::min<size_t>(backlog, bound);
}

}  // namespace

bool CommandServer::QueueCommand(const std::shared_ptr<ClientSession>& session, std::string payload,
                                 std::string requestId) {
  const uint64_t commandId = nextCommandId.fetch_add(1);
  {
    // The return address exists before the host can see the command. When the command is refused,
    // the session end that follows takes the entry away again.
    std::lock_guard lock(pendingMutex);
    pending[commandId] = PendingRequest{session, std::move(requestId)};
  }
  std::lock_guard lock(queueMutex);
  if (!FitsBacklog(queuedCommandBytes, payload.size(), kMaxQueuedCommandBytes)) return false;
  queuedCommandBytes += payload.size();
  commandQueue.push_back(QueuedCommand{commandId, std::move(payload), session->id});
  NoteQueueChange();
  return true;
}

bool CommandServer::TryDequeueCommand(uint64_t* commandId, char* buffer, int32_t capacity,
                                      int32_t* length) {
  if (commandId == nullptr || buffer == nullptr || length == nullptr || capacity <= 0) return false;
  // The host polls: while nothing waits, a poll takes no lock that the readers queueing need.
  if (!commandsWaiting.load(std::memory_order_relaxed)) return false;
  std::lock_guard lock(queueMutex);
  if (paused.load() || commandQueue.empty()) return false;
  const QueuedCommand& first = commandQueue.front();
  const auto size = static_cast<int32_t>(first.json.size());
  if (size > capacity) {
    *length = size;
    return false;
  }
  std::memcpy(buffer, first.json.data(), first.json.size());
  *commandId = first.commandId;
  *length = size;
  dequeuedCommands.push_back(std::move(commandQueue.front()));
  commandQueue.pop_front();
  NoteQueueChange();
  return true;
}

bool CommandServer::TryBeginCommand(uint64_t commandId) {
  if (commandId == 0) return false;
  std::lock_guard lock(queueMutex);
  if (paused.load()) return false;
  return EraseFirst(dequeuedCommands, commandId, queuedCommandBytes);
}

bool CommandServer::EnqueueResponse(uint64_t commandId, const char* data, int32_t length) {
  if (commandId == 0 || data == nullptr || length < 1 || length > maxMessageBytes.load())
    return false;
  RemoveQueuedCommand(commandId);
  std::string text(data, static_cast<size_t>(length));
  {
    std::lock_guard lock(responseMutex);
    responses.push_back(QueuedResponse{commandId, std::move(text)});
    responsesWaiting.store(true, std::memory_order_relaxed);
  }
  responseCv.notify_one();
  return true;
}

void CommandServer::RemoveQueuedCommand(uint64_t commandId) {
  std::lock_guard lock(queueMutex);
  EraseFirst(commandQueue, commandId, queuedCommandBytes);
  EraseFirst(dequeuedCommands, commandId, queuedCommandBytes);
  NoteQueueChange();
}

void CommandServer::NoteQueueChange() {
  commandsWaiting.store(!commandQueue.empty(), std::memory_order_relaxed);
}

void CommandServer::DropQueuedForClient(uint64_t sessionId) {
  std::lock_guard lock(queueMutex);
  EraseOfSession(commandQueue, sessionId, queuedCommandBytes);
  EraseOfSession(dequeuedCommands, sessionId, queuedCommandBytes);
  NoteQueueChange();
}

void CommandServer::DropPendingForClient(uint64_t sessionId) {
  std::lock_guard lock(pendingMutex);
  std::erase_if(pending, [&](const auto& entry) {
    std::shared_ptr<ClientSession> session = entry.second.session.lock();
    return !session || session->id == sessionId;
  });
}

void CommandServer::RunResponseDispatcher() {
  std::deque<QueuedResponse> taken;
  for (;;) {
    const auto spinEnd = std::chrono::steady_clock::now() + kDispatcherSpin;
    while (!responsesWaiting.load(std::memory_order_relaxed) && running.load() &&
           std::chrono::steady_clock::now() < spinEnd) {
    }
    {
      std::unique_lock lock(responseMutex);
      // Stop is seen within one wait even without a wake; responses still waiting are handled first.
      while (responses.empty()) {
        if (!running.load()) return;
        responseCv.wait_for(lock, kDispatcherWait,
                            [&] { return !responses.empty() || !running.load(); });
      }
      // All that wait, in one go: the host answering meanwhile takes the lock once per response.
      taken.swap(responses);
      responsesWaiting.store(false, std::memory_order_relaxed);
    }
    for (QueuedResponse& response : taken) DispatchResponse(std::move(response));
    taken.clear();
  }
}

void CommandServer::DispatchResponse(QueuedResponse response) {
  std::shared_ptr<ClientSession> session;
  std::string requestId;
  {
    std::lock_guard lock(pendingMutex);
    auto it = pending.find(response.commandId);
    if (it == pending.end()) return;
    session = it->second.session.lock();
    requestId = std::move(it->second.requestId);
    pending.erase(it);
  }
  if (!session || !session->alive.load()) return;
  const std::string text = InjectRequestId(std::move(response.text), requestId);
  std::lock_guard lock(session->sendMutex);
  if (!SendFrame(session->socket, text, maxMessageBytes.load())) CloseClient(*session);
}

bool CommandServer::NotifyAll(const char* data, int32_t length) {
  if (!running.load() || data == nullptr || length <= 0 || length > maxMessageBytes.load())
    return false;
  const std::vector<std::shared_ptr<ClientSession>> snapshot = SnapshotClients();
  if (snapshot.empty()) return false;
  const std::string message(data, static_cast<size_t>(length));
  bool delivered = false;
  for (const auto& session : snapshot) {
    if (!session->alive.load() || session->clientVersion.load() < kNotifiedVersion) continue;
    bool fits;
    {
      std::lock_guard lock(session->outboundMutex);
      fits = FitsBacklog(session->outboundBytes, message.size(), kMaxOutboundBytes);
      if (fits) {
        session->outbound.push_back(message);
        session->outboundBytes += message.size();
      }
    }
    if (!fits) {
      // Too far behind to catch up: closed, as a client whose send times out is.
      CloseClient(*session);
      continue;
    }
    session->outboundCv.notify_one();
    delivered = true;
  }
  return delivered;
}

void CommandServer::PauseManagedCommandProcessing() {
  {
    std::lock_guard lock(queueMutex);
    if (paused.exchange(true)) return;
    // Taken but not begun: back to the front, in the order they were taken.
    while (!dequeuedCommands.empty()) {
      commandQueue.push_front(std::move(dequeuedCommands.back()));
      dequeuedCommands.pop_back();
    }
    NoteQueueChange();
  }
  WriteStatusFile();
}

void CommandServer::ResumeManagedCommandProcessing() {
  {
    std::lock_guard lock(queueMutex);
    paused.exchange(false);
  }
  WriteStatusFile();
}

}  // namespace cordane
