// Threads of ended sessions are released, not kept until Stop; seen in the address space that
// /proc reports, so on Linux only.
#include <fstream>

#include "cordane_harness.h"

namespace cordane_test {
namespace {

// The address space the process has mapped, in KiB.
size_t MappedKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmSize:")) return std::stoul(line.substr(7));
  }
  return 0;
}

TEST_F(CordaneTest, ClientsComingAndGoingLeaveNoThreadsBehind) {
  int port = Start();
  auto visit = [&] {
    auto client = Greeted(port);
    client->SendFrame("CLIENT_VERSION=2");  // a writer thread as well as the reader
    client->Sync();
    client.reset();
    ASSERT_TRUE(WaitUntil([&] { return api.CDT_GetConnectionCount() == 0; }));
  };
  for (int i = 0; i < 10; ++i) visit();
  const size_t before = MappedKiB();
  // Each thread kept after it has ended would hold its whole stack until Stop.
  for (int i = 0; i < 100; ++i) visit();
  // Compared without subtracting: the mapping may also shrink, which an unsigned difference would wrap.
  EXPECT_LT(MappedKiB(), before + 256u * 1024) << "KiB mapped after 100 short visits";
}

}  // namespace
}  // namespace cordane_test
