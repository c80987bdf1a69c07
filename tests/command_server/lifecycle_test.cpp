// Start, Stop and what survives them.
#include "cordane_harness.h"

namespace cordane_test {
namespace {

TEST(CordaneLifecycle, AnswersBeforeAnyStart) {
  CordaneApi api;
  EXPECT_EQ(api.CDT_GetAbiVersion(), 2);
  EXPECT_EQ(api.CDT_IsRunning(), 0);
  EXPECT_EQ(api.CDT_GetBoundPort(), 0);
  EXPECT_EQ(api.CDT_GetConnectionCount(), 0);
  uint64_t id;
  char buffer[8];
  int32_t length;
  EXPECT_EQ(api.CDT_TryDequeueCommand(&id, buffer, 8, &length), 0);
  EXPECT_EQ(api.CDT_NotifyAll("n", 1), 0);
  api.CDT_Stop();
}

TEST_F(CordaneTest, SecondStartKeepsTheFirstOnesSettings) {
  int port = Start("/first/Assets");
  EXPECT_EQ(api.CDT_StartBridge(0, 5000, nullptr, "/second/Assets", 0, 9), port);
  EXPECT_EQ(api.CDT_GetBoundPort(), port);
  EXPECT_EQ(api.CDT_IsRunning(), 1);
  auto client = TcpClient::Connect(port);
  EXPECT_NE(client->ReadGreeting().find("PROJECT_ROOT=%2Ffirst\n"), std::string::npos);
  client->SendRaw(
      std::string("\0\0\0\0\0\0\x04\x01", 8));  // 1025: still above the first Start's limit
  EXPECT_TRUE(client->WaitClosed());
}

TEST_F(CordaneTest, TakenPortFailsTheBind) {
  const test_sockets::Socket holder = test_sockets::OpenStream(AF_INET6);
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  address.sin6_addr = in6addr_loopback;
  ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(holder, 1), 0);
  socklen_t length = sizeof address;
  getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length);

  EXPECT_EQ(api.CDT_StartBridge(ntohs(address.sin6_port), 0, nullptr, nullptr, 0, 0), -3);
  EXPECT_EQ(api.CDT_IsRunning(), 0);
  EXPECT_EQ(api.CDT_GetBoundPort(), 0);
  test_sockets::CloseSocket(holder);
  EXPECT_EQ(api.CDT_StartBridge(ntohs(address.sin6_port), 0, nullptr, nullptr, 0, 0),
            ntohs(address.sin6_port));
}

TEST_F(CordaneTest, LogsTheLifeOfTheServerAndItsClients) {
  api.Log_SetCallback(&LogRecorder::Callback);
  api.CDT_Stop();  // stopped already: nothing at all
  EXPECT_TRUE(LogRecorder::Lines().empty());

  int port = Start();
  auto client = Greeted(port);
  const std::string endpoint = client->Endpoint();
  client->SendFrame("CLIENT_VERSION=2");
  client->Sync();
  client.reset();
  ASSERT_TRUE(LogRecorder::WaitForLine("0 Cordane: Client disconnected: " + endpoint));
  api.CDT_Stop();
  EXPECT_EQ(LogRecorder::Lines(), (std::vector<std::string>{
                                      "0 Cordane started on port " + std::to_string(port),
                                      "0 Cordane: Client connected: " + endpoint,
                                      "0 Client session " + endpoint + " version: 2",
                                      "0 Cordane: Client disconnected: " + endpoint,
                                      "0 Cordane stopping",
                                      "0 Cordane stopped.",
                                  }));
  api.Log_SetCallback(nullptr);
  Start();
  api.CDT_Stop();
  EXPECT_EQ(LogRecorder::Lines().size(), 6u);
}

TEST_F(CordaneTest, StopClosesConnectedClientsAndDiscardsTheirCommands) {
  int port = Start();
  auto plain = Greeted(port, Family::IPv4);
  auto withWriter = Greeted(port, Family::IPv6);
  withWriter->SendFrame("CLIENT_VERSION=2");
  plain->SendFrame("queued");
  plain->Sync();
  withWriter->Sync();
  auto idle = TcpClient::Connect(port);  // greeting not even read

  api.CDT_Stop();
  EXPECT_EQ(api.CDT_IsRunning(), 0);
  EXPECT_EQ(api.CDT_GetBoundPort(), 0);
  EXPECT_EQ(api.CDT_GetConnectionCount(), 0);
  EXPECT_TRUE(plain->WaitClosed());
  EXPECT_TRUE(withWriter->WaitClosed());
  EXPECT_THROW(TcpClient::Connect(port), std::runtime_error);

  Start();
  EXPECT_EQ(api.DequeueCommand(50ms), std::nullopt);
}

TEST_F(CordaneTest, SessionAndCommandIdsContinueAcrossStopAndStart) {
  int port = Start();
  auto first = Greeted(port);
  first->SendFrame("one");
  auto one = api.DequeueCommand();
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(one->id, 1u);
  // The first session's answer must not reach anyone after the restart.
  api.CDT_Stop();

  port = Start();
  auto second = Greeted(port);
  second->SendFrame("two");
  auto two = api.DequeueCommand();
  ASSERT_TRUE(two.has_value());
  EXPECT_EQ(two->id, 2u);
  EXPECT_NE(api.ClientsJson().find(R"({"id":2,)"), std::string::npos) << api.ClientsJson();
  EXPECT_EQ(api.CDT_EnqueueResponse(one->id, "stale", 5), 1);
  EXPECT_EQ(api.CDT_EnqueueResponse(two->id, "fresh", 5), 1);
  EXPECT_EQ(second->ReadFrame(), "fresh");
}

TEST_F(CordaneTest, StartWaitsForAStopStillTearingDown) {
  int port = Start();
  std::vector<std::unique_ptr<TcpClient>> clients;
  for (int i = 0; i < 8; ++i) clients.push_back(Greeted(port));
  std::thread stopper([&] { api.CDT_Stop(); });
  WaitUntil([&] { return api.CDT_IsRunning() == 0; });
  int again = api.CDT_StartBridge(0, 0, nullptr, nullptr, 0, 0);
  stopper.join();
  EXPECT_GT(again, 0);
  EXPECT_EQ(api.CDT_IsRunning(), 1);
  EXPECT_EQ(api.CDT_GetBoundPort(), again);
  Greeted(again)->Sync();
}

}  // namespace
}  // namespace cordane_test
