#include "control_http_server.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <string>

#include "gated_server.h"
#include "library_pin.h"
#include "loopback_host.h"

namespace vistrel {

namespace {

using httplib::Request;
using httplib::Response;
using HandlerResponse = httplib::Server::HandlerResponse;

constexpr const char* kJson = "application/json";
constexpr const char* kShuttingDown = R"({"error":"server shutting down"})";
constexpr const char* kCorsHeaders[][2] = {
    {"Access-Control-Allow-Origin", "*"},
    {"Access-Control-Allow-Methods", "GET, POST, OPTIONS"},
    {"Access-Control-Allow-Headers", "Content-Type"},
};
constexpr auto kBindWait = std::chrono::seconds(5);
constexpr auto kStopWait = std::chrono::milliseconds(100);
// The library's stop does nothing until its accept loop has begun, so Stop repeats it while it waits.
constexpr auto kStopRetry = std::chrono::milliseconds(2);

void AddCorsHeaders(Response& res) {
  for (const auto& [name, value] : kCorsHeaders) {
    if (!res.has_header(name)) res.set_header(name, value);
  }
}

void ReplyShuttingDown(Response& res) {
  res.status = 503;
  res.set_content(kShuttingDown, kJson);
}

// Bodies are held whole before a worker takes them. The largest legitimate ones are an SDP
// description and a composite request; every other route takes a small JSON object.
constexpr size_t kLargeBody = size_t{1} << 20;
constexpr size_t kSmallBody = size_t{64} << 10;
constexpr const char* kLargeBodyPaths[] = {"/signaling/offer", "/signaling/answer",
                                           "/stream/start-composite", "/stream/update-composite"};

// A browser's request head is a few kilobytes; cookies for the host can add some.
const GateLimits kGateLimits = {
    .head = {.maxBytes = size_t{64} << 10, .maxHeaders = 100},
    .maxConnections = 64,
    .requestDeadline = std::chrono::seconds(5),
    .silence = std::chrono::seconds(2),  // the read time-out, between any two reads
    .workers = CPPHTTPLIB_THREAD_POOL_COUNT,
};

size_t BodyLimit(const std::string& method, const std::string& path) {
  if (method != "POST") return kSmallBody;
  for (const char* large : kLargeBodyPaths) {
    if (path == large) return kLargeBody;
  }
  return kSmallBody;
}

// A reply the gate sends itself, before the library has parsed anything, with the CORS headers
// every reply carries.
std::string GateReply(int status, const char* reason, const char* body) {
  std::string reply = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
  for (const auto& [name, value] : kCorsHeaders) reply += std::string(name) + ": " + value + "\r\n";
  reply += "Connection: close\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(std::strlen(body)) + "\r\n\r\n" + body;
  return reply;
}

class ControlServerObject final : public GatedServer {
 public:
  explicit ControlServerObject(const std::atomic<bool>& serving)
      : GatedServer(kGateLimits), serving(serving) {}

 private:
  Admission Admit(const RequestHead& head) override {
    using Action = Admission::Action;
    auto reply = [](int status, const char* reason, const char* body) {
      return Admission{Action::Reply, GateReply(status, reason, body)};
    };
    if (!serving) return reply(503, "Service Unavailable", kShuttingDown);
    if (head.framingError) return reply(400, "Bad Request", R"({"error":"bad request"})");
    if (head.transferEncoding) {
      return reply(411, "Length Required", R"({"error":"length required"})");
    }
    // A compressed body would grow past its limit as the library inflates it.
    if (head.contentEncoding) {
      return reply(415, "Unsupported Media Type", R"({"error":"unsupported content encoding"})");
    }
    if (head.contentLength > BodyLimit(head.method, head.path)) {
      return reply(413, "Payload Too Large", R"({"error":"request body too large"})");
    }
    // A refused host is answered from the head alone.
    if (!IsLoopbackHost(httplib::detail::decode_url(head.host, false))) return {Action::Serve, {}};
    return {Action::ReadBody, {}};
  }

  std::string Refuse(Refusal why) override {
    switch (why) {
      case Refusal::TooLarge:
        return GateReply(431, "Request Header Fields Too Large",
                         R"({"error":"request header fields too large"})");
      case Refusal::TimedOut:
        return GateReply(408, "Request Timeout", R"({"error":"request timeout"})");
      case Refusal::Busy:
        return GateReply(503, "Service Unavailable", R"({"error":"server busy"})");
      case Refusal::Stopping:
        break;
    }
    return GateReply(503, "Service Unavailable", kShuttingDown);
  }

  const std::atomic<bool>& serving;
};

// One row of the route table: which member the route calls and what it answers when that is empty.
struct Route {
  bool post;
  const char* path;
  ServerCallbacks::Query ServerCallbacks::*query;
  ServerCallbacks::Request ServerCallbacks::*request;
  ServerCallbacks::Sink ServerCallbacks::*sink;
  const char* emptyReply;
  int emptyStatus;  // 0: the library's 200
};

using SC = ServerCallbacks;
constexpr const char* kNotImplemented = R"({"error":"not implemented"})";
constexpr const char* kWebRtcNotReady = R"({"error":"webrtc not ready"})";
constexpr const char* kNotAvailable = R"({"error":"not available"})";

const Route kRoutes[] = {
    {false, "/windows", &SC::getWindows, nullptr, nullptr, "[]", 0},
    {true, "/stream/start", nullptr, &SC::startStream, nullptr, kNotImplemented, 501},
    {true, "/stream/start-offscreen", nullptr, &SC::startOffscreenStream, nullptr, kNotImplemented,
     501},
    {true, "/stream/start-composite", nullptr, &SC::startCompositeStream, nullptr, kNotImplemented,
     501},
    {true, "/stream/update-composite", nullptr, &SC::updateCompositeStream, nullptr,
     kNotImplemented, 501},
    {true, "/stream/stop", &SC::stopStream, nullptr, nullptr, kNotImplemented, 501},
    {true, "/stream/resize", nullptr, &SC::resizeStream, nullptr, kNotImplemented, 501},
    {false, "/stream/status", &SC::getStreamStatus, nullptr, nullptr, R"({"capturing":false})", 0},
    {true, "/signaling/offer", nullptr, &SC::handleOffer, nullptr, kWebRtcNotReady, 501},
    {true, "/signaling/answer", nullptr, &SC::handleAnswer, nullptr, kWebRtcNotReady, 501},
    {true, "/signaling/ice", nullptr, &SC::addIceCandidate, nullptr, kWebRtcNotReady, 501},
    {false, "/signaling/ice", &SC::getLocalCandidates, nullptr, nullptr, "[]", 0},
    {true, "/input", nullptr, nullptr, &SC::handleInput, R"({"error":"input not available"})", 501},
    {false, "/health", nullptr, nullptr, nullptr, R"({"status":"ok"})", 0},  // no member
    {false, "/debug/encoder", &SC::getEncoderDebug, nullptr, nullptr, kNotAvailable, 0},
    {true, "/audio", nullptr, &SC::setAudio, nullptr, R"({"error":"audio control not available"})",
     501},
    {true, "/ice-servers", nullptr, &SC::setIceServers, nullptr, kNotAvailable, 501},
    {false, "/ice-servers", &SC::getIceServers, nullptr, nullptr, R"({"iceServers":[]})", 0},
    {true, "/codec", nullptr, &SC::setCodec, nullptr, kNotAvailable, 0},
    {false, "/codec", &SC::getCodec, nullptr, nullptr, R"({"codec":"unknown"})", 0},
};

// A member's exception is left to the library, which answers 500.
void Serve(const Route& route, const ServerCallbacks& callbacks, const Request& req,
           Response& res) {
  if (route.query && callbacks.*route.query) {
    res.set_content((callbacks.*route.query)(), kJson);
  } else if (route.request && callbacks.*route.request) {
    res.set_content((callbacks.*route.request)(req.body), kJson);
  } else if (route.sink && callbacks.*route.sink) {
    (callbacks.*route.sink)(req.body);
    res.set_content(R"({"status":"ok"})", kJson);
  } else {
    if (route.emptyStatus != 0) res.status = route.emptyStatus;
    res.set_content(route.emptyReply, kJson);
  }
}

void InstallHandlers(httplib::Server& server, const std::atomic<bool>& serving,
                     const ServerCallbacks& callbacks) {
  server.set_pre_routing_handler([&serving](const Request& req, Response& res) {
    if (!serving) {
      res.set_header("Access-Control-Allow-Origin", "*");
      ReplyShuttingDown(res);
      return HandlerResponse::Handled;
    }
    if (!IsLoopbackHost(req.get_header_value("Host"))) {
      res.status = 403;
      res.set_content(R"({"error":"forbidden host"})", kJson);
      return HandlerResponse::Handled;
    }
    return HandlerResponse::Unhandled;
  });
  server.Options(".*", [](const Request&, Response& res) {
    for (const auto& [name, value] : kCorsHeaders) res.set_header(name, value);
    res.status = 204;
  });
  server.set_post_routing_handler([](const Request&, Response& res) { AddCorsHeaders(res); });
  server.set_error_handler(httplib::Server::HandlerWithResponse([](const Request&, Response& res) {
    AddCorsHeaders(res);
    return HandlerResponse::Unhandled;  // keep the reply as it stands
  }));

  for (const Route& route : kRoutes) {
    auto handler = [&route, &serving, &callbacks](const Request& req, Response& res) {
      if (!serving) return ReplyShuttingDown(res);
      Serve(route, callbacks, req, res);
    };
    if (route.post) {
      server.Post(route.path, handler);
    } else {
      server.Get(route.path, handler);
    }
  }
}

}  // namespace

struct ControlHttpServer::Generation {
  // Handlers serve while this is set; Stop clears it first, so late requests get 503.
  std::atomic<bool> serving{true};
  ControlServerObject server{serving};
  ServerCallbacks callbacks;
  int32_t port = 0;  // written by the listener before bindDone, read after it

  std::mutex bindMutex;
  std::condition_variable bindCv;
  bool bindDone = false;
  bool bindAbandoned = false;                 // Start gave up waiting: the listener must not listen
  socket_t listeningSocket = INVALID_SOCKET;  // recorded by the listener while it binds

  std::mutex exitMutex;
  std::condition_variable exitCv;
  bool listenerExited = false;

  // The object this generation serves, null once Stop has left its listener behind.
  std::mutex ownerMutex;
  std::atomic<bool>* ownerRunning = nullptr;
  bool abandoned = false;  // counted in leftRunning until the listener ends
  bool ended = false;
};

std::atomic<int> ControlHttpServer::leftRunning{0};

ControlHttpServer::~ControlHttpServer() { Stop(); }

int32_t ControlHttpServer::Start(int32_t port, const ServerCallbacks& callbacks) {
  std::lock_guard lifecycle(lifecycleMutex);
  if (running) return boundPort;
  ReleaseListener();

  auto generation = std::make_shared<Generation>();
  generation->callbacks = callbacks;
  generation->server.set_read_timeout(2, 0);
  generation->server.set_write_timeout(2, 0);
  generation->server.set_payload_max_length(kLargeBody);
  InstallHandlers(generation->server, generation->serving, generation->callbacks);
  // The socket kept, so that a bind Start gave up on can be closed by its listener. Off Windows the
  // library's own options would share the port with any listener that asks (SO_REUSEPORT), so that
  // a port another server holds would bind; address reuse alone still rebinds over closed connections.
  generation->server.set_socket_options([g = generation.get()](socket_t socket) {
#ifdef _WIN32
    httplib::default_socket_options(socket);
#else
    const int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
#endif
    g->listeningSocket = socket;
  });
  generation->ownerRunning = &running;

  boundPort = 0;
  running = true;
  current = generation;
  try {
    listenerThread = std::thread(&ControlHttpServer::ListenThread, generation, port);
  } catch (...) {
    // No listener: leave nothing behind, as a failed bind does.
    running = false;
    current.reset();
    throw;
  }

  std::unique_lock bind(generation->bindMutex);
  if (!generation->bindCv.wait_for(bind, kBindWait, [&] { return generation->bindDone; })) {
    // A bind this late counts as failed: the listener is told not to listen and left to end alone.
    generation->bindAbandoned = true;
    bind.unlock();
    generation->serving = false;
    running = false;
    AbandonListener();
    return 0;
  }
  bind.unlock();

  if (running) {
    boundPort = generation->port;
    return boundPort;
  }
  ReleaseListener();
  boundPort = 0;
  return 0;
}

void ControlHttpServer::Stop() {
  std::lock_guard lifecycle(lifecycleMutex);
  if (!running) {
    ReleaseListener();
    return;
  }
  running = false;
  Generation& generation = *current;
  generation.serving = false;

  bool exited;
  {
    std::unique_lock exit(generation.exitMutex);
    const auto deadline = std::chrono::steady_clock::now() + kStopWait;
    do {
      generation.server.stop();
      exited =
          generation.exitCv.wait_for(exit, kStopRetry, [&] { return generation.listenerExited; });
    } while (!exited && std::chrono::steady_clock::now() < deadline);
  }
  if (exited) {
    ReleaseListener();
  } else {
    AbandonListener();  // a handler still runs
  }
  boundPort = 0;
}

void ControlHttpServer::ReleaseListener() {
  if (listenerThread.joinable()) listenerThread.join();
  current.reset();
}

void ControlHttpServer::AbandonListener() {
  {
    std::lock_guard owner(current->ownerMutex);
    current->ownerRunning = nullptr;
    if (!current->ended) {
      current->abandoned = true;
      ++leftRunning;
      // Its threads run our code: unloading the library under them would crash the host.
      KeepLibraryLoaded();
    }
  }
  listenerThread.detach();
  current.reset();
}

bool ControlHttpServer::LeftListenersRunning() { return leftRunning > 0; }

void ControlHttpServer::ListenThread(std::shared_ptr<Generation> generation, int32_t port) {
  Generation& g = *generation;
  bool bound;
  if (port != 0) {
    // The library takes a port beyond 65535 modulo 65536 and would bind another port than asked for.
    bound = port > 0 && port <= 65535 && g.server.bind_to_port("127.0.0.1", port);
    if (!bound) std::fprintf(stderr, "[VSL] HTTP server failed to bind on 127.0.0.1:%d\n", port);
  } else {
    port = g.server.bind_to_any_port("127.0.0.1");
    bound = port > 0;
    if (bound) {
      std::fprintf(stderr, "[VSL] HTTP server dynamically bound to 127.0.0.1:%d\n", port);
    } else {
      std::fprintf(stderr, "[VSL] HTTP server bind_to_any_port failed on 127.0.0.1\n");
    }
  }

  auto clearRunning = [&g] {
    g.serving = false;
    std::lock_guard owner(g.ownerMutex);
    if (g.ownerRunning != nullptr) *g.ownerRunning = false;
  };

  // The library's backlog of 5 makes a burst of connections wait a second for the retransmitted
  // SYN, however quickly the gate takes them; a second listen call on the bound socket widens it.
  if (bound) ::listen(g.listeningSocket, SOMAXCONN);

  bool listen;
  {
    std::lock_guard bind(g.bindMutex);
    if (!bound) clearRunning();
    g.port = bound ? port : 0;
    g.bindDone = true;
    listen = bound && !g.bindAbandoned;
  }
  g.bindCv.notify_one();
  if (bound && !listen) httplib::detail::close_socket(g.listeningSocket);

  if (listen && !g.server.listen_after_bind() && g.serving) {
    std::fprintf(stderr, "[VSL] HTTP server listen_after_bind exited on 127.0.0.1:%d\n", port);
    clearRunning();
  }

  {
    std::lock_guard exit(g.exitMutex);
    g.listenerExited = true;
  }
  g.exitCv.notify_one();
  std::lock_guard owner(g.ownerMutex);
  g.ended = true;
  if (g.abandoned) --leftRunning;
}

}  // namespace vistrel
