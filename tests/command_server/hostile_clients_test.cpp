// Clients that try to make the server hold more than they are worth: a reader too slow for its
// notifications, a flood of commands while the host is paused, a frame of deep nesting.
#include <sys/resource.h>

#include "cordane_harness.h"

namespace cordane_test {
namespace {

// Peak resident memory of this process, the library's included.
size_t PeakResidentBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<size_t>(usage.ru_maxrss) * 1024;
}

// Room for the large frames these tests send.
constexpr int32_t kLargeLimit = 64 * 1024 * 1024;

std::unique_ptr<TcpClient> Notified(int port) {
  auto client = TcpClient::Connect(port);
  client->ReadGreeting();
  client->SendFrame("CLIENT_VERSION=2");
  client->Sync();
  return client;
}

TEST_F(CordaneTest, ClientTooFarBehindItsNotificationsIsClosed) {
  int port = Start("", nullptr, kLargeLimit);
  auto eager = Notified(port);
  auto slow = Notified(port);

  // The slow client keeps reading, a frame every 20 ms, so its sends never time out: only the bound
  // on what waits for it closes it.
  std::atomic<bool> stopReading{false};
  std::thread trickle([&] {
    while (!stopReading.load() && slow->ReadFrame()) std::this_thread::sleep_for(20ms);
  });
  std::atomic<int> eagerFrames{0};
  const std::string notification(64 * 1024, 'n');
  std::thread keepingUp([&] {
    while (eagerFrames.load() < 1024 && eager->ReadFrame() == notification) ++eagerFrames;
  });

  // 64 MiB in rounds of 1 MiB, each round waiting for the client that keeps up.
  for (int round = 0; round < 64; ++round) {
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(api.CDT_NotifyAll(notification.data(), static_cast<int32_t>(notification.size())),
                1);
    }
    ASSERT_TRUE(WaitUntil([&] { return eagerFrames.load() == 16 * (round + 1); }));
  }
  EXPECT_TRUE(WaitUntil([&] { return api.CDT_GetConnectionCount() == 1; }));

  stopReading.store(true);
  trickle.join();
  keepingUp.join();
  EXPECT_EQ(eagerFrames.load(), 1024);
  eager->Sync();
}

TEST_F(CordaneTest, FloodWhilePausedClosesTheFlooderAndDropsItsCommands) {
  api.Log_SetCallback(&LogRecorder::Callback);
  int port = Start("", nullptr, kLargeLimit);
  api.CDT_PauseManagedCommandProcessing();
  auto bystander = Greeted(port);
  auto flooder = Greeted(port);
  const std::string endpoint = flooder->Endpoint();

  // 128 MiB waits for the host; the next command does not fit.
  const std::string big(16 * 1024 * 1024, 'c');
  for (int i = 0; i < 8; ++i) flooder->SendFrame(big);
  flooder->Sync();
  flooder->SendFrame(big);
  EXPECT_TRUE(flooder->WaitClosed());
  ASSERT_TRUE(LogRecorder::WaitForLine("0 Cordane: Client disconnected: " + endpoint));

  // The flooder's commands went with it: the queue has room, and holds the bystander's alone.
  bystander->SendFrame("mine");
  bystander->Sync();
  api.CDT_ResumeManagedCommandProcessing();
  auto command = api.DequeueCommand();
  ASSERT_TRUE(command.has_value());
  EXPECT_EQ(command->json, "mine");
  EXPECT_EQ(api.CDT_TryBeginCommand(command->id), 1);
  EXPECT_EQ(api.CDT_EnqueueResponse(command->id, "yours", 5), 1);
  EXPECT_EQ(bystander->ReadFrame(), "yours");
  EXPECT_FALSE(api.DequeueCommand(100ms).has_value());
  api.Log_SetCallback(nullptr);
}

TEST_F(CordaneTest, DeeplyNestedFrameCostsAboutItsSize) {
  auto client = Greeted(Start("", nullptr, kLargeLimit));
  const size_t before = PeakResidentBytes();

  const std::string nested(8 * 1024 * 1024, '[');
  client->SendFrame(nested);
  client->Sync();
  EXPECT_LT(PeakResidentBytes() - before, 16 * nested.size());

  // Still a command like any other: queued as it came.
  std::vector<char> buffer(nested.size());
  uint64_t id = 0;
  int32_t length = 0;
  ASSERT_EQ(
      api.CDT_TryDequeueCommand(&id, buffer.data(), static_cast<int32_t>(buffer.size()), &length),
      1);
  EXPECT_EQ(std::string_view(buffer.data(), static_cast<size_t>(length)), nested);
}

}  // namespace
}  // namespace cordane_test
