// The TCP side: accept loop, each client's reader and writer, closing a client, the clients list.
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>

#include "command_server.h"
#include "frame_reader.h"
#include "json_texts.h"
#include "log.h"
#include "protocol_text.h"
#include "wire.h"

namespace cordane {
namespace {

constexpr std::string_view kPong = R"({"success":true,"message":"pong"})";
constexpr std::string_view kPlatformPrefix = "PLATFORM=";
constexpr std::string_view kVersionPrefix = "CLIENT_VERSION=";
constexpr DWORD kSendTimeoutMs = 5000;
constexpr long kAcceptWaitUs = 100000;
constexpr auto kWriterWait = std::chrono::milliseconds(100);

void SetSocketOption(SOCKET socket, int level, int name, DWORD value) {
  setsockopt(socket, level, name, reinterpret_cast<const char*>(&value), sizeof value);
}

}  // namespace

void CommandServer::AcceptLoop() {
  for (;;) {
    SOCKET listener;
    {
      std::lock_guard lock(startStopMutex);
      listener = listenSocket;
    }
    if (!running.load() || listener == INVALID_SOCKET) return;

    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(listener, &readable);
    timeval wait{0, kAcceptWaitUs};
    if (select(0, &readable, nullptr, nullptr, &wait) <= 0) continue;

    sockaddr_storage peer{};
    int peerLength = sizeof peer;
    SOCKET client = accept(listener, reinterpret_cast<sockaddr*>(&peer), &peerLength);
    if (client == INVALID_SOCKET) {
      if (!running.load()) return;
      continue;
    }
    // Only tools on this machine may drive the editor: any other peer is dropped before it is a session.
    if (!IsLoopbackPeer(reinterpret_cast<const sockaddr*>(&peer), peerLength)) {
      CloseSocket(client);
      continue;
    }
    StartSession(client, peer, peerLength);
  }
}

void CommandServer::StartSession(SOCKET socket, const sockaddr_storage& peer, int peerLength) {
  SetSocketOption(socket, IPPROTO_TCP, TCP_NODELAY, 1);
  SetSocketOption(socket, SOL_SOCKET, SO_RCVTIMEO, 0);
  SetSocketOption(socket, SOL_SOCKET, SO_SNDTIMEO, kSendTimeoutMs);

  std::shared_ptr<ClientSession> session;
  try {
    session = std::make_shared<ClientSession>();
    session->id = nextSessionId.fetch_add(1);
    session->socket = socket;
    session->endpoint = FormatEndpoint(reinterpret_cast<const sockaddr*>(&peer), peerLength);
  } catch (const std::exception&) {
    CloseSocket(socket);
    return;
  }
  try {
    {
      std::lock_guard lock(clientsMutex);
      clients[session->id] = session;
    }
    LogMessage("Cordane: Client connected: " + session->endpoint);
    sessionThreads.Start([this, session] { RunClientSession(session); });
  } catch (const std::exception&) {
    // No thread for the reader: the session ends at once, as if the client had left.
    EndSession(*session);
  }
}

void CommandServer::RunClientSession(const std::shared_ptr<ClientSession>& session) {
  try {
    const std::string greeting = BuildGreeting(ProjectRoot());
    if (SendAll(session->socket, greeting.data(), greeting.size())) ServeFrames(session);
  } catch (const std::exception&) {
    // A frame too large for the memory there is, or any other failure: the session ends below.
  }
  EndSession(*session);
}

void CommandServer::EndSession(ClientSession& session) {
  CloseClient(session);
  {
    std::lock_guard lock(clientsMutex);
    clients.erase(session.id);
  }
  DropPendingForClient(session.id);
  // Their responses would have nowhere to go.
  DropQueuedForClient(session.id);
  LogMessage("Cordane: Client disconnected: " + session.endpoint);
}

std::string CommandServer::ProjectRoot() {
  std::string path;
  {
    std::lock_guard lock(configMutex);
    path = projectPath;
  }
  return DeriveProjectRoot(std::move(path));
}

void CommandServer::ServeFrames(const std::shared_ptr<ClientSession>& session) {
  FrameReader frames(session->socket);
  while (running.load() && session->alive.load()) {
    const uint64_t limit = static_cast<uint64_t>(static_cast<int64_t>(maxMessageBytes.load()));
    std::string_view payload;
    if (!frames.Next(limit, &payload)) return;
    if (!HandlePayload(session, payload)) return;
  }
}

bool CommandServer::HandlePayload(const std::shared_ptr<ClientSession>& session,
                                  std::string_view payload) {
  const std::string_view trimmed = TrimWhiteSpace(payload);
  if (trimmed == "ping") {
    std::lock_guard lock(session->sendMutex);
    return SendFrame(session->socket, kPong, maxMessageBytes.load());
  }
  if (trimmed.starts_with(kPlatformPrefix)) {
    DeclarePlatform(*session, trimmed.substr(kPlatformPrefix.size()));
    return true;
  }
  if (trimmed.starts_with(kVersionPrefix)) {
    DeclareVersion(session, trimmed.substr(kVersionPrefix.size()));
    return true;
  }

  CommandReading command = ReadCommand(payload);
  std::string reply;
  if (command.projectRootQuery && TryHandleLocally(&reply)) {
    reply = InjectRequestId(std::move(reply), command.requestId);
    std::lock_guard lock(session->sendMutex);
    return SendFrame(session->socket, reply, maxMessageBytes.load());
  }
  return QueueCommand(session, std::string(payload), std::move(command.requestId));
}

void CommandServer::DeclarePlatform(ClientSession& session, std::string_view value) {
  value = TrimWhiteSpace(value);
  std::string platform = value.empty() ? "unknown" : std::string(value);
  std::lock_guard lock(clientsMutex);
  session.platform = std::move(platform);
}

void CommandServer::DeclareVersion(const std::shared_ptr<ClientSession>& session,
                                   std::string_view value) {
  const int32_t version = ParseClientVersion(TrimWhiteSpace(value));
  session->clientVersion.exchange(version);
  LogMessage("Client session " + session->endpoint + " version: " + std::to_string(version));
  bool notStarted = false;
  if (version < kNotifiedVersion ||
      !session->writerStarted.compare_exchange_strong(notStarted, true))
    return;
  try {
    writerThreads.Start([this, session] { RunClientWriter(session); });
  } catch (const std::exception&) {
    // A client that asked for notifications and cannot get them is closed rather than kept deaf.
    CloseClient(*session);
  }
}

bool CommandServer::TryHandleLocally(std::string* reply) {
  const std::string root = ProjectRoot();
  if (root.empty()) return false;
  std::optional<std::string> text = BuildProjectRootReply(root);
  if (!text) return false;
  *reply = std::move(*text);
  return true;
}

void CommandServer::RunClientWriter(const std::shared_ptr<ClientSession>& session) {
  while (running.load() && session->alive.load()) {
    std::deque<std::string> taken;
    {
      std::unique_lock lock(session->outboundMutex);
      session->outboundCv.wait_for(lock, kWriterWait, [&] {
        return !session->outbound.empty() || !session->alive.load() || !running.load();
      });
      taken.swap(session->outbound);
    }
    size_t sent = 0;
    for (const std::string& message : taken) {
      std::lock_guard lock(session->sendMutex);
      if (!SendFrame(session->socket, message, maxMessageBytes.load())) {
        CloseClient(*session);
        return;
      }
      sent += message.size();
    }
    std::lock_guard lock(session->outboundMutex);
    session->outboundBytes -= sent;
  }
}

void CommandServer::CloseClient(ClientSession& session) {
  bool wasAlive = true;
  if (!session.alive.compare_exchange_strong(wasAlive, false)) return;
  CloseSocket(session.socket);
  // Taking the lock orders the wake after a writer's test of its flags, so no wake is lost.
  { std::lock_guard lock(session.outboundMutex); }
  session.outboundCv.notify_all();
}

std::vector<std::shared_ptr<ClientSession>> CommandServer::SnapshotClients() {
  std::lock_guard lock(clientsMutex);
  std::vector<std::shared_ptr<ClientSession>> snapshot;
  snapshot.reserve(clients.size());
  for (const auto& [id, session] : clients) snapshot.push_back(session);
  return snapshot;
}

int32_t CommandServer::ConnectionCount() {
  std::lock_guard lock(clientsMutex);
  return static_cast<int32_t>(clients.size());
}

bool CommandServer::GetClientsJson(char* buffer, int32_t capacity, int32_t* length) {
  if (buffer == nullptr || length == nullptr || capacity <= 0) return false;
  struct Entry {
    uint64_t id;
    std::string endpoint, platform;
    int32_t version;
  };
  std::vector<Entry> entries;
  {
    std::lock_guard lock(clientsMutex);
    for (const auto& [id, session] : clients) {
      entries.push_back({id, session->endpoint, session->platform, session->clientVersion.load()});
    }
  }
  std::string text = R"({"clients":[)";
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    if (i > 0) text += ',';
    text += R"({"id":)" + std::to_string(e.id) + R"(,"endpoint":")" + EscapeJsonString(e.endpoint) +
            R"(","platform":")" + EscapeJsonString(e.platform) + R"(","version":)" +
            std::to_string(e.version) + "}";
  }
  text += "]}";
  *length = static_cast<int32_t>(text.size());
  if (static_cast<size_t>(capacity) < text.size() + 1) return false;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

}  // namespace cordane
