// The host's side of a command: dequeue, begin, answer; routing, request ids, pause, notifications.
#include <map>

#include "cordane_harness.h"

namespace cordane_test {
namespace {

TEST_F(CordaneTest, DequeueKeepsTheBufferContract) {
  auto client = Greeted(Start());
  client->SendFrame("abcdef");
  client->Sync();

  std::vector<char> buffer(16, '#');
  uint64_t id = 77;
  int32_t length = -1;
  EXPECT_EQ(api.CDT_TryDequeueCommand(&id, buffer.data(), 0, &length), 0);
  EXPECT_EQ(api.CDT_TryDequeueCommand(nullptr, buffer.data(), 16, &length), 0);
  EXPECT_EQ(api.CDT_TryDequeueCommand(&id, nullptr, 16, &length), 0);
  EXPECT_EQ(api.CDT_TryDequeueCommand(&id, buffer.data(), 16, nullptr), 0);
  EXPECT_EQ(length, -1);

  // Too small: only the length comes back and the command stays first.
  EXPECT_EQ(api.CDT_TryDequeueCommand(&id, buffer.data(), 5, &length), 0);
  EXPECT_EQ(length, 6);
  EXPECT_EQ(id, 77u);
  EXPECT_EQ(buffer[0], '#');

  // Exactly the length: no terminating zero is written.
  EXPECT_EQ(api.CDT_TryDequeueCommand(&id, buffer.data(), 6, &length), 1);
  EXPECT_EQ(std::string(buffer.data(), 7), "abcdef#");
  EXPECT_EQ(id, 1u);

  EXPECT_EQ(api.CDT_TryBeginCommand(0), 0);
  EXPECT_EQ(api.CDT_TryBeginCommand(id), 1);
  EXPECT_EQ(api.CDT_TryBeginCommand(id), 0);

  EXPECT_EQ(api.CDT_EnqueueResponse(id, "ok", 0), 0);
  EXPECT_EQ(api.CDT_EnqueueResponse(0, "ok", 2), 0);
  EXPECT_EQ(api.CDT_EnqueueResponse(id, nullptr, 2), 0);
  EXPECT_EQ(api.CDT_EnqueueResponse(id, "ok", 2), 1);
  EXPECT_EQ(client->ReadFrame(), "ok");
}

TEST_F(CordaneTest, ResponsesUpToTheLimitAreRoutedEvenForCommandsStillQueued) {
  auto client = Greeted(Start("", nullptr, 1024));
  client->SendFrame("first");
  client->SendFrame("second");
  client->Sync();
  const std::string atLimit(1024, 'r');
  EXPECT_EQ(api.CDT_EnqueueResponse(1, atLimit.data(), 1025), 0);
  // Answering a command that was never dequeued takes it out of the queue.
  EXPECT_EQ(api.CDT_EnqueueResponse(1, atLimit.data(), 1024), 1);
  EXPECT_EQ(client->ReadFrame(), atLimit);
  auto next = api.DequeueCommand();
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(next->json, "second");
}

// Frames up to 1 KiB leave the server in one piece, larger ones as header and payload: all arrive
// whole.
TEST_F(CordaneTest, ResponsesOfEverySizeArriveWhole) {
  auto client = Greeted(Start("", nullptr, 1 << 20));
  for (size_t size : {size_t{1}, size_t{1024 - 8}, size_t{1024 - 7}, size_t{100000}}) {
    client->SendFrame("command");
    auto command = api.DequeueCommand();
    ASSERT_TRUE(command.has_value());
    const std::string response(size, 'r');
    EXPECT_EQ(api.CDT_EnqueueResponse(command->id, response.data(), static_cast<int32_t>(size)), 1);
    EXPECT_EQ(client->ReadFrame(), response) << size << " bytes";
  }
}

TEST_F(CordaneTest, ResponsesReachTheirClientsAmongMany) {
  int port = Start();
  HostThread host(api, [](const std::string& command) { return "re:" + command; });
  constexpr int kClients = 16, kCommands = 25;
  std::vector<std::thread> tools;
  std::atomic<int> correct{0};
  for (int c = 0; c < kClients; ++c) {
    tools.emplace_back([&, c] {
      auto client = TcpClient::Connect(port, c % 2 ? Family::IPv6 : Family::IPv4);
      client->ReadGreeting();
      for (int i = 0; i < kCommands; ++i) {
        const std::string command = std::to_string(c) + "/" + std::to_string(i);
        client->SendFrame(command);
        if (client->ReadFrame() == "re:" + command) ++correct;
      }
    });
  }
  for (std::thread& t : tools) t.join();
  EXPECT_EQ(correct.load(), kClients * kCommands);
}

struct InjectionCase {
  const char* name;
  const char* command;
  const char* response;
  const char* received;
};

class RequestIds : public CordaneTest, public ::testing::WithParamInterface<InjectionCase> {};

TEST_P(RequestIds, AreInsertedIntoObjectResponsesOnly) {
  const InjectionCase& c = GetParam();
  auto client = Greeted(Start("", nullptr, 1 << 20));
  HostThread host(api, [&](const std::string&) { return std::string(c.response); });
  client->SendFrame(c.command);
  EXPECT_EQ(client->ReadFrame(), c.received);
}

// Nested far deeper than any real answer: re-serialising it would overflow the dispatcher's stack.
const std::string kDeepResponse =
    R"({"a":)" + std::string(100000, '[') + std::string(100000, ']') + "}";

INSTANTIATE_TEST_SUITE_P(
    Responses, RequestIds,
    ::testing::Values(
        InjectionCase{"Object", R"({"request_id":"abc"})",
                      R"({ "success" : true, "message" : "ok" })",
                      R"({"message":"ok","request_id":"abc","success":true})"},
        InjectionCase{"ReplacesAnyValue", R"({"request_id":"abc"})",
                      R"({"request_id":[5],"b":1.5})", R"({"b":1.5,"request_id":"abc"})"},
        InjectionCase{"RawUtf8", R"({"request_id":"\u00e9"})", "{\"m\":\"\xE2\x82\xAC\"}",
                      "{\"m\":\"\xE2\x82\xAC\",\"request_id\":\"\xC3\xA9\"}"},
        InjectionCase{"Array", R"({"request_id":"abc"})", R"([1, 2])", R"([1, 2])"},
        InjectionCase{"BareString", R"({"request_id":"abc"})", R"( "x" )", R"( "x" )"},
        InjectionCase{"NotJson", R"({"request_id":"abc"})", R"({"a": )", R"({"a": )"},
        InjectionCase{"InvalidUtf8", R"({"request_id":"abc"})", "{\"a\": \"\xFF\"}",
                      "{\"a\": \"\xFF\"}"},
        InjectionCase{"NumericRequestId", R"({"request_id":7})", R"({ "a" : 1 })",
                      R"({ "a" : 1 })"},
        InjectionCase{"NestedRequestId", R"({"p":{"request_id":"x"}})", R"({ "a" : 1 })",
                      R"({ "a" : 1 })"},
        InjectionCase{"CommandNotJson", R"(request_id "abc")", R"({ "a" : 1 })", R"({ "a" : 1 })"},
        InjectionCase{"TooDeepToRewrite", R"({"request_id":"abc"})", kDeepResponse.c_str(),
                      kDeepResponse.c_str()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CordaneTest, ResponseGrowingPastTheLimitClosesTheClient) {
  auto client = Greeted(Start("", nullptr, 1024));
  client->SendFrame(R"({"request_id":"abcdefgh"})");
  auto command = api.DequeueCommand();
  ASSERT_TRUE(command.has_value());
  const std::string response = R"({"a":")" + std::string(1024 - 8, 'x') + R"("})";
  ASSERT_EQ(response.size(), 1024u);
  EXPECT_EQ(api.CDT_EnqueueResponse(command->id, response.data(), 1024), 1);
  EXPECT_TRUE(client->WaitClosed());
}

TEST_F(CordaneTest, PauseRequeuesTakenCommandsAheadOfWaitingOnes) {
  auto client = Greeted(Start());
  for (const char* name : {"A", "B", "C", "D"}) client->SendFrame(name);
  client->Sync();
  auto a = api.DequeueCommand();
  auto b = api.DequeueCommand();
  ASSERT_TRUE(a && b);

  api.CDT_PauseManagedCommandProcessing();
  EXPECT_EQ(api.CDT_TryBeginCommand(a->id), 0);
  EXPECT_EQ(api.DequeueCommand(50ms), std::nullopt);
  // Pings, local answers and responses still flow while paused.
  client->Sync();
  EXPECT_EQ(api.CDT_EnqueueResponse(b->id, "b", 1), 1);
  EXPECT_EQ(client->ReadFrame(), "b");

  api.CDT_ResumeManagedCommandProcessing();
  std::string order;
  while (auto next = api.DequeueCommand(100ms)) order += next->json;
  EXPECT_EQ(order, "ACD");
  EXPECT_EQ(api.CDT_TryBeginCommand(a->id), 1);
}

TEST_F(CordaneTest, NotificationsGoOnlyToClientsOfVersionTwoOrMore) {
  int port = Start();
  auto old = Greeted(port);
  EXPECT_EQ(api.CDT_NotifyAll("n", 1), 0);
  auto recent = Greeted(port);
  recent->SendFrame("CLIENT_VERSION=2");
  recent->Sync();

  EXPECT_EQ(api.CDT_NotifyAll(nullptr, 1), 0);
  EXPECT_EQ(api.CDT_NotifyAll("n", 0), 0);
  const std::string notification("{\"event\":\0\"x\"}", 14);
  EXPECT_EQ(api.CDT_NotifyAll(notification.data(), static_cast<int32_t>(notification.size())), 1);
  EXPECT_EQ(recent->ReadFrame(), notification);
  old->Sync();  // its next frame is the pong, not the notification

  api.CDT_Stop();
  EXPECT_EQ(api.CDT_NotifyAll("n", 1), 0);
}

TEST_F(CordaneTest, CommandsOfADepartedClientAreDroppedAndTheirResponsesToo) {
  api.Log_SetCallback(&LogRecorder::Callback);
  int port = Start();
  auto leaving = Greeted(port);
  auto staying = Greeted(port);
  const std::string endpoint = leaving->Endpoint();
  leaving->SendFrame(R"({"request_id":"taken"})");
  leaving->SendFrame(R"({"request_id":"waiting"})");
  leaving->Sync();
  auto taken = api.DequeueCommand();
  ASSERT_TRUE(taken.has_value());
  leaving.reset();
  ASSERT_TRUE(LogRecorder::WaitForLine("0 Cordane: Client disconnected: " + endpoint));

  // Neither the waiting command nor the one taken and not yet begun is the host's to run any more.
  uint64_t id = 0;
  char buffer[64];
  int32_t length = 0;
  EXPECT_EQ(api.CDT_TryDequeueCommand(&id, buffer, sizeof buffer, &length), 0);
  EXPECT_EQ(api.CDT_TryBeginCommand(taken->id), 0);
  EXPECT_EQ(api.CDT_EnqueueResponse(taken->id, "late", 4), 1);
  EXPECT_EQ(api.CDT_EnqueueResponse(999, "never issued", 12), 1);

  staying->SendFrame("mine");
  auto mine = api.DequeueCommand();
  ASSERT_TRUE(mine.has_value());
  EXPECT_EQ(api.CDT_EnqueueResponse(mine->id, "yours", 5), 1);
  EXPECT_EQ(staying->ReadFrame(), "yours");
  api.Log_SetCallback(nullptr);
}

}  // namespace
}  // namespace cordane_test
