// Unloading the library while its threads run.
#include "cordane_harness.h"

namespace cordane_test {
namespace {

TEST(CordaneLifecycle, UnloadingWhileRunningStopsTheServerFirst) {
  auto api = std::make_unique<CordaneApi>();
  int port = api->CDT_StartBridge(0, 0, nullptr, nullptr, 0, 0);
  ASSERT_GT(port, 0);
  auto client = TcpClient::Connect(port);
  client->ReadGreeting();
  client->SendFrame("CLIENT_VERSION=2");
  client->Sync();
  api.reset();  // the library goes; its threads must be gone before its code
  EXPECT_TRUE(client->WaitClosed());
  api = std::make_unique<CordaneApi>();
  EXPECT_GT(api->CDT_StartBridge(0, 0, nullptr, nullptr, 0, 0), 0);
  api->CDT_Stop();
}

}  // namespace
}  // namespace cordane_test
