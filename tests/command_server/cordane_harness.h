// Drives Cordane as the managed side does: through its exports, with real TCP clients, a
// host thread that runs commands, and a recorder for the log callback.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Cordane.h"
#include "loaded_library.h"
#include "wait_until.h"
#include "socket_calls.h"

namespace cordane_test {

using namespace std::chrono_literals;
constexpr auto kWait = 5s;

#define CORDANE_EXPORT(name) decltype(&::name) name = library.Get<decltype(::name)>(#name)

struct CordaneApi {
  LoadedLibrary library{"Cordane"};
  CORDANE_EXPORT(CDT_StartBridge);
  CORDANE_EXPORT(CDT_Stop);
  CORDANE_EXPORT(CDT_StopWithReason);
  CORDANE_EXPORT(CDT_IsRunning);
  CORDANE_EXPORT(CDT_GetBoundPort);
  CORDANE_EXPORT(CDT_GetAbiVersion);
  CORDANE_EXPORT(CDT_SetStreamPort);
  CORDANE_EXPORT(Log_SetCallback);
  CORDANE_EXPORT(CDT_GetConnectionCount);
  CORDANE_EXPORT(CDT_GetClientsJson);
  CORDANE_EXPORT(CDT_TryDequeueCommand);
  CORDANE_EXPORT(CDT_TryBeginCommand);
  CORDANE_EXPORT(CDT_EnqueueResponse);
  CORDANE_EXPORT(CDT_NotifyAll);
  CORDANE_EXPORT(CDT_PauseManagedCommandProcessing);
  CORDANE_EXPORT(CDT_ResumeManagedCommandProcessing);
  CORDANE_EXPORT(CDT_SetEditorBusyProxyEnabled);

  std::string ClientsJson();
  // The next command, dequeued but not begun; nullopt when none comes within the wait.
  struct Command {
    uint64_t id;
    std::string json;
  };
  std::optional<Command> DequeueCommand(std::chrono::milliseconds wait = kWait);
};

#undef CORDANE_EXPORT

enum class Family { IPv4, IPv6 };

// The 8-byte big-endian length that opens a frame.
std::string FrameHeader(uint64_t length);

// A tool client over a real TCP socket; every receive is bounded by kWait.
class TcpClient {
 public:
  // Connects to the loopback address of the family; source, when given, is the local address to bind.
  static std::unique_ptr<TcpClient> Connect(int port, Family family = Family::IPv4,
                                            const char* host = nullptr,
                                            const char* source = nullptr);
  ~TcpClient();

  std::string ReadGreeting();
  void SendRaw(std::string_view bytes);
  void SendFrame(std::string_view payload);
  // nullopt when the connection closes or nothing comes in time.
  std::optional<std::string> ReadFrame(std::chrono::milliseconds wait = kWait);
  // Sends "ping" and reads frames until the pong: everything sent before has been handled.
  void Sync();
  // True when the server closes the connection, with no byte received, within the wait.
  bool WaitClosed();
  int LocalPort() const;
  // The endpoint text the server shows for this client.
  std::string Endpoint() const;

 private:
  TcpClient(test_sockets::Socket socket, Family family) : socket(socket), family(family) {}
  bool ReadExactly(char* buffer, size_t count, std::chrono::milliseconds wait);
  test_sockets::Socket socket;
  Family family;
};

// Log lines from the callback, in order.
class LogRecorder {
 public:
  static void Callback(int32_t level, const char* text);
  static std::vector<std::string> Lines();
  static bool WaitForLine(const std::string& line);
  static void Clear();
};

using test_support::WaitUntil;

// Plays the managed side on its own thread: dequeue, begin, run, answer.
class HostThread {
 public:
  using Handler = std::function<std::string(const std::string& command)>;
  HostThread(CordaneApi& api, Handler handler);
  ~HostThread();

 private:
  std::atomic<bool> stop{false};
  std::thread thread;
};

std::string UniqueTempPath(const std::string& stem);
std::optional<std::string> ReadFileText(const std::string& path);

// The server running for one test, stopped at the end.
class CordaneTest : public ::testing::Test {
 protected:
  void TearDown() override { api.CDT_Stop(); }
  int Start(const char* projectPath = "", const char* statusPath = nullptr, int32_t maxBytes = 0) {
    int port = api.CDT_StartBridge(0, maxBytes, statusPath, projectPath, 0, 0);
    EXPECT_GT(port, 0);
    return port;
  }
  // A client that has read its greeting.
  std::unique_ptr<TcpClient> Greeted(int port, Family family = Family::IPv4) {
    auto client = TcpClient::Connect(port, family);
    client->ReadGreeting();
    return client;
  }

  CordaneApi api;
};

}  // namespace cordane_test
