// Only tools on this machine may connect: a peer from another address is dropped before it is a
// session. The other address lives in a network namespace that this test makes for itself.
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>

#include "cordane_harness.h"

namespace cordane_test {
namespace {

class PrivateNetwork {
 public:
  // A namespace with lo up and a veth pair whose both ends stay inside, each with an IPv4 and an
  // IPv6 address; nothing of it touches the machine's own network.
  bool Create() {
    const std::string id = std::to_string(getpid());
    name = "cdt-" + id;
    const std::string a = "cdta" + id, b = "cdtb" + id, in = "ip -n " + name + " ";
    created = Run("ip netns add " + name);
    return created && Run(in + "link set lo up") &&
           Run(in + "link add " + a + " type veth peer name " + b) &&
           Run(in + "addr add 10.254.0.1/24 dev " + a) &&
           Run(in + "addr add 10.254.0.2/24 dev " + b) &&
           Run(in + "addr add fd00:cd7::1/64 dev " + a + " nodad") &&
           Run(in + "addr add fd00:cd7::2/64 dev " + b + " nodad") &&
           Run(in + "link set " + a + " up") && Run(in + "link set " + b + " up");
  }

  // Moves the calling thread into the namespace; its sockets are made there from now on.
  bool Enter() {
    original = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    int target = open(("/var/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    bool entered = original >= 0 && target >= 0 && setns(target, CLONE_NEWNET) == 0;
    if (target >= 0) close(target);
    return entered;
  }

  ~PrivateNetwork() {
    if (original >= 0) {
      setns(original, CLONE_NEWNET);
      close(original);
    }
    if (created) Run("ip netns del " + name);  // takes the veth pair with it
  }

 private:
  static bool Run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
  }
  std::string name;
  bool created = false;
  int original = -1;
};

struct PeerCase {
  const char* name;
  Family family;
  const char* host;
  const char* source;
  bool served;
};

class LoopbackOnly : public CordaneTest, public ::testing::WithParamInterface<PeerCase> {};

TEST_P(LoopbackOnly, ServesOnlyPeersOfThisMachine) {
  if (geteuid() != 0) GTEST_SKIP() << "network namespaces need root";
  PrivateNetwork network;
  if (!network.Create() || !network.Enter()) GTEST_SKIP() << "no network namespace could be made";
  const PeerCase& c = GetParam();
  api.Log_SetCallback(&LogRecorder::Callback);
  int port = Start();

  auto peer = TcpClient::Connect(port, c.family, c.host, c.source);
  if (c.served) {
    EXPECT_EQ(peer->ReadGreeting().substr(0, 8), "WELCOME ");
    EXPECT_TRUE(WaitUntil([&] { return api.CDT_GetConnectionCount() == 1; }));
    return;
  }
  EXPECT_TRUE(peer->WaitClosed());
  // A loopback tool that comes next is the first session: the refused peer never was one.
  auto local = TcpClient::Connect(port);
  local->ReadGreeting();
  local->Sync();
  EXPECT_EQ(api.ClientsJson(), R"({"clients":[{"id":1,"endpoint":")" + local->Endpoint() +
                                   R"(","platform":"unknown","version":1}]})");
  for (const std::string& line : LogRecorder::Lines()) {
    EXPECT_EQ(line.find("Client connected: ::ffff:10.") + line.find("Client connected: fd00"),
              2 * std::string::npos)
        << line;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Peers, LoopbackOnly,
    ::testing::Values(
        PeerCase{"IPv4Loopback", Family::IPv4, "127.0.0.1", nullptr, true},
        PeerCase{"OtherIPv4LoopbackAddress", Family::IPv4, "127.0.0.1", "127.3.2.1", true},
        PeerCase{"IPv6Loopback", Family::IPv6, "::1", nullptr, true},
        PeerCase{"IPv4OfAnotherHost", Family::IPv4, "10.254.0.1", "10.254.0.2", false},
        PeerCase{"IPv6OfAnotherHost", Family::IPv6, "fd00:cd7::1", "fd00:cd7::2", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cordane_test
