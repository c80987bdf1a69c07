// The control HTTP server against a real HTTP client over loopback.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>

#include "control_http_server.h"
#include "loopback_tools.h"

namespace vistrel {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

constexpr const char* kCors[][2] = {
    {"Access-Control-Allow-Origin", "*"},
    {"Access-Control-Allow-Methods", "GET, POST, OPTIONS"},
    {"Access-Control-Allow-Headers", "Content-Type"},
};

void ExpectCorsOnce(const httplib::Response& res) {
  for (const auto& [name, value] : kCors) {
    EXPECT_EQ(res.headers.count(name), 1u) << name;
    EXPECT_EQ(res.get_header_value(name), value) << name;
  }
}

struct Reply {
  int status = 0;
  std::string body;
  std::string contentType;
};

class ControlServer : public testing::Test {
 protected:
  void TearDown() override { server.Stop(); }

  int32_t StartServer(const ServerCallbacks& callbacks = {}) {
    port = server.Start(0, callbacks);
    EXPECT_GT(port, 0);
    return port;
  }

  httplib::Result Send(const std::string& method, const std::string& path,
                       const std::string& body = "", const httplib::Headers& headers = {}) {
    httplib::Client client("127.0.0.1", port);
    if (method == "GET") return client.Get(path, headers);
    if (method == "POST") return client.Post(path, headers, body, "application/json");
    return client.Options(path, headers);
  }

  Reply Call(const std::string& method, const std::string& path, const std::string& body = "") {
    httplib::Result res = Send(method, path, body);
    if (!res) {
      ADD_FAILURE() << method << ' ' << path << ": no reply";
      return {};
    }
    ExpectCorsOnce(*res);
    return {res->status, res->body, res->get_header_value("Content-Type")};
  }

  ControlHttpServer server;
  int32_t port = 0;
};

struct RouteCase {
  const char* method;
  const char* path;
  int emptyStatus;
  const char* emptyBody;
};

const RouteCase kRoutes[] = {
    {"GET", "/windows", 200, "[]"},
    {"POST", "/stream/start", 501, R"({"error":"not implemented"})"},
    {"POST", "/stream/start-offscreen", 501, R"({"error":"not implemented"})"},
    {"POST", "/stream/start-composite", 501, R"({"error":"not implemented"})"},
    {"POST", "/stream/update-composite", 501, R"({"error":"not implemented"})"},
    {"POST", "/stream/stop", 501, R"({"error":"not implemented"})"},
    {"POST", "/stream/resize", 501, R"({"error":"not implemented"})"},
    {"GET", "/stream/status", 200, R"({"capturing":false})"},
    {"POST", "/signaling/offer", 501, R"({"error":"webrtc not ready"})"},
    {"POST", "/signaling/answer", 501, R"({"error":"webrtc not ready"})"},
    {"POST", "/signaling/ice", 501, R"({"error":"webrtc not ready"})"},
    {"GET", "/signaling/ice", 200, "[]"},
    {"POST", "/input", 501, R"({"error":"input not available"})"},
    {"GET", "/health", 200, R"({"status":"ok"})"},
    {"GET", "/debug/encoder", 200, R"({"error":"not available"})"},
    {"POST", "/audio", 501, R"({"error":"audio control not available"})"},
    {"POST", "/ice-servers", 501, R"({"error":"not available"})"},
    {"GET", "/ice-servers", 200, R"({"iceServers":[]})"},
    {"POST", "/codec", 200, R"({"error":"not available"})"},
    {"GET", "/codec", 200, R"({"codec":"unknown"})"},
};

TEST_F(ControlServer, EmptyMembersGiveTheFixedReplies) {
  StartServer();
  for (const RouteCase& route : kRoutes) {
    SCOPED_TRACE(std::string(route.method) + " " + route.path);
    const Reply reply = Call(route.method, route.path, "{}");
    EXPECT_EQ(reply.status, route.emptyStatus);
    EXPECT_EQ(reply.body, route.emptyBody);
    EXPECT_EQ(reply.contentType, "application/json");
  }
}

// Each member answers with its own name and the body it received; a member's error text keeps 200.
TEST_F(ControlServer, SetMembersAnswerWithTheirTextAndStatus200) {
  ServerCallbacks callbacks;
  auto query = [](const char* name) { return [name] { return std::string(name); }; };
  auto request = [](const char* name) {
    return [name](const std::string& body) { return std::string(name) + ":" + body; };
  };
  callbacks.getWindows = query("getWindows");
  callbacks.startStream = request("startStream");
  callbacks.stopStream = query("stopStream");
  callbacks.getStreamStatus = query("getStreamStatus");
  callbacks.handleOffer = request("handleOffer");
  callbacks.handleAnswer = request("handleAnswer");
  callbacks.addIceCandidate = request("addIceCandidate");
  callbacks.getLocalCandidates = query("getLocalCandidates");
  std::string input;
  callbacks.handleInput = [&input](const std::string& body) { input = body; };
  callbacks.getEncoderDebug = query(R"({"error":"broken"})");
  callbacks.setAudio = request("setAudio");
  callbacks.setIceServers = request("setIceServers");
  callbacks.getIceServers = query("getIceServers");
  callbacks.setCodec = request("setCodec");
  callbacks.getCodec = query("getCodec");
  callbacks.startOffscreenStream = request("startOffscreenStream");
  callbacks.startCompositeStream = request("startCompositeStream");
  callbacks.updateCompositeStream = request("updateCompositeStream");
  callbacks.resizeStream = request("resizeStream");
  StartServer(callbacks);

  const struct {
    const char* method;
    const char* path;
    const char* body;
  } cases[] = {
      {"GET", "/windows", "getWindows"},
      {"POST", "/stream/start", "startStream:B"},
      {"POST", "/stream/start-offscreen", "startOffscreenStream:B"},
      {"POST", "/stream/start-composite", "startCompositeStream:B"},
      {"POST", "/stream/update-composite", "updateCompositeStream:B"},
      {"POST", "/stream/stop", "stopStream"},
      {"POST", "/stream/resize", "resizeStream:B"},
      {"GET", "/stream/status", "getStreamStatus"},
      {"POST", "/signaling/offer", "handleOffer:B"},
      {"POST", "/signaling/answer", "handleAnswer:B"},
      {"POST", "/signaling/ice", "addIceCandidate:B"},
      {"GET", "/signaling/ice", "getLocalCandidates"},
      {"POST", "/input", R"({"status":"ok"})"},
      {"GET", "/health", R"({"status":"ok"})"},
      {"GET", "/debug/encoder", R"({"error":"broken"})"},
      {"POST", "/audio", "setAudio:B"},
      {"POST", "/ice-servers", "setIceServers:B"},
      {"GET", "/ice-servers", "getIceServers"},
      {"POST", "/codec", "setCodec:B"},
      {"GET", "/codec", "getCodec"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    const Reply reply = Call(c.method, c.path, "B");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, c.body);
    EXPECT_EQ(reply.contentType, "application/json");
  }
  EXPECT_EQ(input, "B");
}

TEST_F(ControlServer, AnswersOptionsEverywhereAndUnknownRoutesWithTheLibrarysReply) {
  StartServer();
  for (const char* path : {"/windows", "/no/such/path"}) {
    SCOPED_TRACE(path);
    const Reply reply = Call("OPTIONS", path);
    EXPECT_EQ(reply.status, 204);
    EXPECT_EQ(reply.body, "");
  }
  EXPECT_EQ(Call("GET", "/no/such/path").status, 404);
  EXPECT_EQ(Call("POST", "/windows").status, 404);  // GET only
}

TEST_F(ControlServer, AThrowingMemberGets500AndTheServerGoesOn) {
  ServerCallbacks callbacks;
  callbacks.getCodec = []() -> std::string { throw std::runtime_error("member failed"); };
  StartServer(callbacks);
  EXPECT_EQ(Call("GET", "/codec").status, 500);
  EXPECT_EQ(Call("GET", "/health").status, 200);
}

TEST_F(ControlServer, AnswersOnlyLoopbackHostNames) {
  StartServer();
  const struct {
    std::string host;
    int status;
  } cases[] = {
      {"127.0.0.1:" + std::to_string(port), 200}, {"localhost", 200},
      {"[::1]:" + std::to_string(port), 200},     {"attacker.example:" + std::to_string(port), 403},
      {"localhost.attacker.example", 403},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    for (const char* method : {"GET", "OPTIONS"}) {
      httplib::Result res = Send(method, "/health", "", {{"Host", c.host}});
      ASSERT_TRUE(res);
      ExpectCorsOnce(*res);
      if (c.status == 200) {
        EXPECT_LT(res->status, 300);
      } else {
        EXPECT_EQ(res->status, 403);
        EXPECT_EQ(res->body, R"({"error":"forbidden host"})");
        EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
      }
    }
  }
}

// A refused request's body never counts as a request of its own, even when it arrives after the
// refusal on a connection the client keeps open: the connection ends with the refusal.
TEST_F(ControlServer, TheBodyOfARefusedRequestIsNotServedAsTheNextRequest) {
  std::atomic<bool> injected{false};
  ServerCallbacks callbacks;
  callbacks.handleInput = [&injected](const std::string&) { injected = true; };
  StartServer(callbacks);
  const std::string smuggled =
      "POST /input HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2\r\n\r\n{}";
  const int fd = loopback::Connect(port);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(loopback::SendAll(fd,
                                "POST /input HTTP/1.1\r\nHost: attacker.example\r\n"
                                "Content-Length: " +
                                    std::to_string(smuggled.size()) + "\r\n\r\n"));
  const std::string refusal = loopback::ReceiveUntil(fd, R"({"error":"forbidden host"})");
  EXPECT_EQ(refusal.rfind("HTTP/1.1 403", 0), 0u) << refusal;
  loopback::SendAll(fd, smuggled);  // fails once the server has closed its end
  EXPECT_EQ(loopback::ReceiveAll(fd), "");
  close(fd);
  EXPECT_FALSE(injected);
}

TEST_F(ControlServer, BindsLoopbackOnlyOnAnyOrAGivenPort) {
  CaptureStderr();
  StartServer();
  EXPECT_EQ(GetCapturedStderr(),
            "[VSL] HTTP server dynamically bound to 127.0.0.1:" + std::to_string(port) + "\n");
  EXPECT_EQ(server.Port(), port);
  EXPECT_TRUE(server.IsRunning());
  EXPECT_EQ(loopback::Connect(port) >= 0 ? 1 : 0, 1);
  // 127.0.0.2 is loopback too, but not the address bound.
  const int other = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = loopback::Loopback(port);
  address.sin_addr.s_addr = htonl(0x7f000002);
  EXPECT_NE(connect(other, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(other);
  server.Stop();
  EXPECT_EQ(server.Port(), 0);
  EXPECT_FALSE(server.IsRunning());

  const int fixed = loopback::FreePort();
  CaptureStderr();
  EXPECT_EQ(server.Start(fixed, {}), fixed);
  EXPECT_EQ(GetCapturedStderr(), "");
  port = fixed;
  EXPECT_EQ(Call("GET", "/health").status, 200);
}

TEST_F(ControlServer, APortThatCannotBeBoundFailsCleanlyAndAFreeOneWorksAfterwards) {
  const int holder = loopback::Listen();
  const int taken = loopback::LocalPort(holder);
  ControlHttpServer other;  // a second editor's server on its fixed port
  const int32_t served = other.Start(loopback::FreePort(), {});
  ASSERT_GT(served, 0);
  for (const int unbindable : {taken, served, 65536, -1}) {
    SCOPED_TRACE(unbindable);
    CaptureStderr();
    EXPECT_EQ(server.Start(unbindable, {}), 0);
    EXPECT_EQ(GetCapturedStderr(),
              "[VSL] HTTP server failed to bind on 127.0.0.1:" + std::to_string(unbindable) + "\n");
    EXPECT_FALSE(server.IsRunning());
    EXPECT_EQ(server.Port(), 0);
  }
  close(holder);
  StartServer();
}

TEST_F(ControlServer, StartWhileRunningKeepsTheFirstPortAndCallbacks) {
  ServerCallbacks first;
  first.getCodec = [] { return std::string("first"); };
  StartServer(first);
  ServerCallbacks second;
  second.getCodec = [] { return std::string("second"); };
  EXPECT_EQ(server.Start(loopback::FreePort(), second), port);
  EXPECT_EQ(Call("GET", "/codec").body, "first");
}

TEST_F(ControlServer, RestartsAfterTheListenerEndedOnItsOwn) {
  StartServer();
  const int32_t oldPort = port;
  CaptureStderr();
  ASSERT_TRUE(loopback::BreakListeningSocket(port));
  ASSERT_TRUE(loopback::WaitUntil([&] { return !server.IsRunning(); }));
  EXPECT_EQ(server.Port(), oldPort);
  EXPECT_EQ(GetCapturedStderr(), "[VSL] HTTP server listen_after_bind exited on 127.0.0.1:" +
                                     std::to_string(oldPort) + "\n");

  StartServer();
  EXPECT_EQ(Call("GET", "/health").status, 200);

  // Stop releases a dead listener too, and the next start serves again.
  ASSERT_TRUE(loopback::BreakListeningSocket(port));
  ASSERT_TRUE(loopback::WaitUntil([&] { return !server.IsRunning(); }));
  server.Stop();
  StartServer();
  EXPECT_EQ(Call("GET", "/health").status, 200);
}

// A request already being read when the stop begins is answered 503, whichever check it meets.
TEST_F(ControlServer, RepliesServiceUnavailableWhileStopping) {
  StartServer();
  const int fd = loopback::Connect(port);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(loopback::SendAll(
      fd, "POST /stream/start HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2\r\n\r\n"));
  ASSERT_TRUE(loopback::WaitUntil(
      [&] { return loopback::ServerHasReadAll(port, loopback::LocalPort(fd)); }));
  server.Stop();  // the body has not come: the request is still being read, and stopping ends it
  ASSERT_TRUE(loopback::SendAll(fd, "{}"));
  const std::string reply = loopback::ReceiveAll(fd);
  close(fd);
  EXPECT_EQ(reply.rfind("HTTP/1.1 503", 0), 0u) << reply;
  EXPECT_NE(reply.find("Content-Type: application/json\r\n"), std::string::npos);
  EXPECT_EQ(reply.substr(reply.size() - 32), R"({"error":"server shutting down"})");
  for (const auto& [name, value] : kCors) {
    const std::string header = std::string(name) + ": " + value + "\r\n";
    const size_t at = reply.find(header);
    EXPECT_NE(at, std::string::npos) << name;
    EXPECT_EQ(reply.find(header, at + 1), std::string::npos) << name;
  }
}

// Stop does not wait for a blocked member: the request completes later on the abandoned server,
// with its own callbacks, while a new start serves the new ones.
TEST_F(ControlServer, StopLeavesABlockedMemberToFinishOnItsOwnGeneration) {
  std::promise<void> entered;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  ServerCallbacks first;
  first.getWindows = [&entered, released] {
    entered.set_value();
    released.wait();
    return std::string("first");
  };
  StartServer(first);
  Reply blocked;
  std::thread request([&] { blocked = Call("GET", "/windows"); });
  ASSERT_EQ(entered.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);

  server.Stop();
  EXPECT_FALSE(server.IsRunning());
  EXPECT_EQ(server.Port(), 0);

  ServerCallbacks second;
  second.getWindows = [] { return std::string("second"); };
  StartServer(second);
  EXPECT_EQ(Call("GET", "/windows").body, "second");

  release.set_value();
  request.join();
  EXPECT_EQ(blocked.status, 200);
  EXPECT_EQ(blocked.body, "first");
}

TEST(ControlServerLifecycle, StopWithoutStartChangesNothing) {
  ControlHttpServer server;
  server.Stop();
  EXPECT_FALSE(server.IsRunning());
  EXPECT_EQ(server.Port(), 0);
}

}  // namespace
}  // namespace vistrel
