// The control server under clients that misbehave: slow, silent, oversized, too many at once. A
// page's request is still served, and every refusal is an error reply that costs no worker.
#include <gtest/gtest.h>
#include <httplib.h>

#include <string>
#include <vector>

#include "control_http_server.h"
#include "loopback_tools.h"

namespace vistrel {
namespace {

int OpenDescriptors() { return loopback::CountEntries("/proc/self/fd"); }

class HostileClients : public testing::Test {
 protected:
  void SetUp() override {
    callbacks.handleOffer = [this](const std::string& body) {
      offered = body.size();
      return std::string(R"({"type":"answer"})");
    };
    callbacks.handleInput = [this](const std::string&) { ++inputs; };
    port = server.Start(0, callbacks);
    ASSERT_GT(port, 0);
  }
  void TearDown() override {
    for (int fd : hostile) close(fd);
    server.Stop();
  }

  // A connection that sends bytes and then nothing more; kept open until the test ends.
  int Hostile(const std::string& bytes) {
    const int fd = loopback::Connect(port);
    EXPECT_GE(fd, 0);
    if (!bytes.empty()) loopback::SendAll(fd, bytes);
    hostile.push_back(fd);
    return fd;
  }

  // The whole reply to raw request bytes (the server closes after one reply).
  std::string Exchange(const std::string& request) {
    const int fd = loopback::Connect(port);
    loopback::SendAll(fd, request);
    std::string reply = loopback::ReceiveAll(fd);
    close(fd);
    return reply;
  }

  int Health() {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(5, 0);
    httplib::Result res = client.Get("/health");
    return res ? res->status : 0;
  }

  ServerCallbacks callbacks;
  ControlHttpServer server;
  int32_t port = 0;
  std::vector<int> hostile;
  size_t offered = 0;
  std::atomic<int> inputs{0};
};

std::string Post(const std::string& path, const std::string& head, size_t length) {
  return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + head +
         "Content-Length: " + std::to_string(length) + "\r\n\r\n";
}

// More clients than workers that trickle their heads or bodies, and hundreds that say nothing:
// the page's request is answered all the same.
TEST_F(HostileClients, APageIsServedWhileOthersHoldConnectionsOpen) {
  for (int i = 0; i < 30; ++i) Hostile("GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nX-");
  for (int i = 0; i < 30; ++i) Hostile(Post("/input", "", 1000) + "{\"ty");
  for (int i = 0; i < 200; ++i) Hostile("");
  EXPECT_EQ(Health(), 200);
}

// However many connect, the server holds a bounded number of descriptors.
TEST_F(HostileClients, ConnectionsHeldAtOnceAreBounded) {
  const int before = OpenDescriptors();
  for (int i = 0; i < 300; ++i) Hostile("GET /health HTTP/1.1\r\n");
  EXPECT_TRUE(loopback::WaitUntil([&] { return OpenDescriptors() - before - 300 <= 64; }))
      << OpenDescriptors() - before - 300 << " held by the server";
  EXPECT_EQ(Health(), 200);
}

// A head or body that never completes is answered 408 and closed at the request's deadline, a
// connection that says nothing is closed without a word.
TEST_F(HostileClients, RequestsThatNeverCompleteAreEndedAtTheirDeadline) {
  const int trickling = Hostile("GET /health HTTP/1.1\r\nX-Long: ");
  const int silent = Hostile("");
  std::string reply;
  ASSERT_TRUE(loopback::WaitUntil(
      [&] {
        loopback::SendAll(trickling, "b");  // a byte a millisecond, never the line's end
        char byte;
        return recv(trickling, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 1;
      },
      std::chrono::seconds(10)));
  reply = loopback::ReceiveAll(trickling);
  EXPECT_EQ(reply.rfind("HTTP/1.1 408 Request Timeout\r\n", 0), 0u) << reply;
  EXPECT_EQ(loopback::ReceiveAll(silent), "");
}

struct LimitCase {
  const char* name;
  std::string request;
  const char* statusLine;
  const char* body;
};

// Over-limit requests get an error reply with the CORS headers as soon as the head shows it;
// none reaches a member.
TEST_F(HostileClients, OverLimitRequestsAreRefusedFromTheirHead) {
  std::string manyHeaders = "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  for (int i = 0; i < 101; ++i) manyHeaders += "X-" + std::to_string(i) + ": 1\r\n";
  std::string longHead = "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  for (int i = 0; i < 9; ++i)
    longHead += "X-" + std::to_string(i) + ": " + std::string(8000, 'a') + "\r\n";
  const LimitCase cases[] = {
      {"headers past 64 KiB", longHead, "HTTP/1.1 431 ",
       R"({"error":"request header fields too large"})"},
      {"over 100 header lines", manyHeaders + "\r\n", "HTTP/1.1 431 ",
       R"({"error":"request header fields too large"})"},
      {"800 MB body announced", Post("/input", "", 800u << 20), "HTTP/1.1 413 ",
       R"({"error":"request body too large"})"},
      {"small route past 64 KiB", Post("/input", "", (64u << 10) + 1), "HTTP/1.1 413 ",
       R"({"error":"request body too large"})"},
      {"SDP route past 1 MiB", Post("/signaling/offer", "", (1u << 20) + 1), "HTTP/1.1 413 ",
       R"({"error":"request body too large"})"},
      {"chunked body", Post("/input", "Transfer-Encoding: chunked\r\n", 5), "HTTP/1.1 411 ",
       R"({"error":"length required"})"},
      {"compressed body", Post("/input", "Content-Encoding: gzip\r\n", 20), "HTTP/1.1 415 ",
       R"({"error":"unsupported content encoding"})"},
      {"two lengths", Post("/input", "Content-Length: 3\r\n", 2), "HTTP/1.1 400 ",
       R"({"error":"bad request"})"},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string reply = Exchange(c.request);
    EXPECT_EQ(reply.rfind(c.statusLine, 0), 0u) << reply.substr(0, 200);
    EXPECT_TRUE(reply.ends_with(c.body)) << reply.substr(0, 400);
    EXPECT_NE(reply.find("\r\nAccess-Control-Allow-Origin: *\r\n"), std::string::npos);
    EXPECT_NE(reply.find("\r\nContent-Type: application/json\r\n"), std::string::npos);
  }
  EXPECT_EQ(inputs, 0);
  EXPECT_EQ(offered, 0u);
}

// The limits leave room for what the routes take: an SDP of 200 KB, a JSON event of 60 KB, and a
// client that waits for 100 Continue.
TEST_F(HostileClients, BodiesWithinTheirRoutesLimitsAreServed) {
  const std::string sdp(200000, 'v');
  EXPECT_EQ(Exchange(Post("/signaling/offer", "", sdp.size()) + sdp).rfind("HTTP/1.1 200 ", 0), 0u);
  EXPECT_EQ(offered, sdp.size());
  const std::string event(60000, ' ');
  EXPECT_EQ(Exchange(Post("/input", "", event.size()) + event).rfind("HTTP/1.1 200 ", 0), 0u);
  EXPECT_EQ(inputs, 1);

  const int fd = loopback::Connect(port);
  loopback::SendAll(fd, Post("/input", "Expect: 100-continue\r\n", 2));
  EXPECT_EQ(loopback::ReceiveUntil(fd, "\r\n\r\n"), "HTTP/1.1 100 Continue\r\n\r\n");
  loopback::SendAll(fd, "{}");
  EXPECT_NE(loopback::ReceiveAll(fd).find("HTTP/1.1 200 "), std::string::npos);
  close(fd);
  EXPECT_EQ(inputs, 2);
}

}  // namespace
}  // namespace vistrel
