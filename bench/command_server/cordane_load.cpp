// A bounded load on loopback: 5,000 idle clients held open while 256 tools send 1,000 commands each
// through a host thread, every response checked against the command it answers; then every idle
// client must still answer a ping. The same 256 x 1,000 round trips against a raw framed echo are the
// reference. Prints connections, messages per second and resident memory; exits 1 on any loss.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Cordane.h"
#include "busy_host.h"
#include "framed_socket.h"
#include "resident_memory.h"

namespace {

using cordane_bench::FramedSocket;
using cordane_bench::RawEchoServer;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kIdleClients = 5000;
constexpr int kTools = 256;
constexpr int kCommandsPerTool = 1000;
constexpr auto kReplyWait = 30s;
const std::string kPong = R"({"success":true,"message":"pong"})";
const std::string kRequestIdKey = R"("request_id":")";

std::string RequestId(int tool, int command) {
  return "t" + std::to_string(tool) + "-" + std::to_string(command);
}
std::string Command(const std::string& requestId) {
  return R"({"request_id":")" + requestId + R"(","type":"echo"})";
}
// What the host answers, with the request id the server adds: the answer names its command.
std::string ExpectedReply(const std::string& requestId) {
  return R"({"for":")" + requestId + R"(","request_id":")" + requestId + R"("})";
}

double Mib(size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The managed side's answer names the command it answers by the request id in the command's text.
std::string Answer(std::string_view command) {
  const size_t start = command.find(kRequestIdKey) + kRequestIdKey.size();
  const std::string_view requestId = command.substr(start, command.find('"', start) - start);
  return R"({"for":")" + std::string(requestId) + R"("})";
}

struct ToolFigures {
  std::atomic<int> answered{0};
  std::atomic<int> lost{0};
  std::atomic<int> misrouted{0};
};

// kTools clients at once, each sending its commands one after the other and checking every reply;
// expected(tool, n) is the reply the n-th command of a tool must get.
template <class Expected>
double RunTools(int port, bool greeted, Expected expected, ToolFigures& figures) {
  std::vector<FramedSocket> tools;
  for (int i = 0; i < kTools; ++i) {
    tools.push_back(FramedSocket::Connect(port));
    tools.back().SetReceiveTimeout(std::chrono::duration_cast<std::chrono::seconds>(kReplyWait));
    if (greeted) tools.back().ReadLine();
  }
  const Clock::time_point started = Clock::now();
  std::vector<std::thread> threads;
  for (int tool = 0; tool < kTools; ++tool) {
    threads.emplace_back([&, tool] {
      std::string reply;
      for (int n = 0; n < kCommandsPerTool; ++n) {
        tools[tool].WriteFrame(Command(RequestId(tool, n)));
        if (!tools[tool].ReadFrame(&reply)) {
          figures.lost += kCommandsPerTool - n;
          return;
        }
        if (reply == expected(tool, n)) {
          ++figures.answered;
        } else {
          ++figures.misrouted;
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  return static_cast<double>(kTools) * kCommandsPerTool / Seconds(Clock::now() - started);
}

}  // namespace

int main() {
  const size_t atStart = ResidentBytes();
  const int port = CDT_StartBridge(0, 0, nullptr, "/bench/Project/Assets", 0, 0);
  if (port <= 0) {
    std::fprintf(stderr, "the server did not start\n");
    return 1;
  }
  const size_t started = ResidentBytes();

  const Clock::time_point connecting = Clock::now();
  std::vector<FramedSocket> idle;
  idle.reserve(kIdleClients);
  for (int i = 0; i < kIdleClients; ++i) {
    idle.push_back(FramedSocket::Connect(port));
    idle.back().SetReceiveTimeout(std::chrono::duration_cast<std::chrono::seconds>(kReplyWait));
    if (!idle.back().ReadLine()) {
      std::fprintf(stderr, "idle client %d got no greeting\n", i);
      return 1;
    }
  }
  const double connectSeconds = Seconds(Clock::now() - connecting);
  const int connected = CDT_GetConnectionCount();
  const size_t withIdle = ResidentBytes();

  ToolFigures cordane;
  double cordaneRate;
  {
    cordane_bench::BusyHost host(Answer);
    cordaneRate = RunTools(
        port, true, [](int tool, int n) { return ExpectedReply(RequestId(tool, n)); }, cordane);
  }
  const size_t afterCommands = ResidentBytes();

  int idleLost = 0;
  for (FramedSocket& client : idle) client.WriteFrame("ping");
  std::string reply;
  for (FramedSocket& client : idle) {
    if (!client.ReadFrame(&reply) || reply != kPong) ++idleLost;
  }

  idle.clear();
  const Clock::time_point leaving = Clock::now();
  while (CDT_GetConnectionCount() > 0 && Clock::now() - leaving < kReplyWait)
    std::this_thread::sleep_for(10ms);
  const int remaining = CDT_GetConnectionCount();
  const size_t afterLeaving = ResidentBytes();
  CDT_Stop();
  const size_t stopped = ResidentBytes();

  ToolFigures echo;
  const std::string echoReply = ExpectedReply("echo");
  double echoRate;
  {
    RawEchoServer reference(echoReply);
    echoRate = RunTools(
        reference.Port(), false, [&](int, int) { return echoReply; }, echo);
  }

  std::printf(
      "idle clients: %d connected of %d in %.2f s (%.0f connections/s), %d without a pong\n",
      connected, kIdleClients, connectSeconds, kIdleClients / connectSeconds, idleLost);
  std::printf("commands: %d tools x %d: %d answered, %d lost, %d misrouted, %.0f round trips/s\n",
              kTools, kCommandsPerTool, cordane.answered.load(), cordane.lost.load(),
              cordane.misrouted.load(), cordaneRate);
  std::printf(
      "reference (raw framed echo, same pattern): %d answered, %.0f round trips/s; "
      "Cordane at %.2f of it\n",
      echo.answered.load(), echoRate, cordaneRate / echoRate);
  std::printf(
      "resident memory MiB: %.1f at start, %.1f started, %.1f with %d idle clients, "
      "%.1f after the commands, %.1f after all left (%d left over), %.1f stopped\n",
      Mib(atStart), Mib(started), Mib(withIdle), kIdleClients, Mib(afterCommands),
      Mib(afterLeaving), remaining, Mib(stopped));
  const bool clean = connected == kIdleClients && idleLost == 0 && remaining == 0 &&
                     cordane.lost == 0 && cordane.misrouted == 0 &&
                     cordane.answered == kTools * kCommandsPerTool;
  return clean ? 0 : 1;
}
