// The demo host as a person runs it: the program is started with free ports, and real peers talk
// to what it serves: a TCP tool client to the command server, HTTP clients to the streaming
// server's control API and to the viewer server, the host's own companion pipe through the pipe
// client. Every case ends with the host's shutdown, checked in the last case.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cordane_harness.h"
#include "scoped_tmpdir.h"
#include "wait_until.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using namespace std::chrono_literals;
using test_support::WaitUntil;

constexpr const char* PipeName = "demo-host-test-companion";
constexpr const char* EditorTitle = "Demo Project - Main - Editor";
constexpr int SceneInstanceId = 21234;
constexpr int InspectorInstanceId = 21236;  // a view that cannot leave the editor window
// The editor window's frame: its client area starts this far in from the window's corner.
constexpr int FrameLeft = 4, FrameTop = 30;
constexpr uint32_t VirtualWindowIdBase = 0x10000000;
// Start-up probes the H.264 encoder; sanitizer builds take a while longer.
constexpr auto StartWait = 60s;
constexpr auto StateWait = 20s;

// The host program, its standard output read through a pipe, its standard error in a file.
class HostProcess {
 public:
  HostProcess(const std::vector<std::string>& arguments, const std::string& logPath) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
    pid = fork();
    if (pid == 0) {
      dup2(out[1], STDOUT_FILENO);
      const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(log, STDERR_FILENO);
      std::vector<char*> argv{const_cast<char*>(DEMO_HOST_BINARY)};
      for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      execv(DEMO_HOST_BINARY, argv.data());
      _exit(127);
    }
    close(out[1]);
    output = out[0];
  }
  ~HostProcess() {
    if (pid > 0 && !exitStatus) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    close(output);
  }

  // The lines of standard output up to "ready"; empty when it did not come in time.
  std::vector<std::string> WaitReady() {
    std::vector<std::string> lines;
    std::string pending;
    const auto deadline = std::chrono::steady_clock::now() + StartWait;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd fds{output, POLLIN, 0};
      if (poll(&fds, 1, 100) <= 0) continue;
      char buffer[1024];
      const ssize_t n = read(output, buffer, sizeof buffer);
      if (n <= 0) return {};
      pending.append(buffer, static_cast<size_t>(n));
      for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
        lines.push_back(pending.substr(0, end));
        if (lines.back() == "ready") return lines;
      }
    }
    return {};
  }

  void Signal(int signal) const { kill(pid, signal); }

  // The wait status once the host has ended, or nothing when it is still running after the wait.
  std::optional<int> WaitExit(std::chrono::seconds wait) {
    WaitUntil(
        [&] {
          int status = 0;
          if (waitpid(pid, &status, WNOHANG) == pid) exitStatus = status;
          return exitStatus.has_value();
        },
        wait);
    return exitStatus;
  }

  pid_t Pid() const { return pid; }

 private:
  pid_t pid = -1;
  int output = -1;
  std::optional<int> exitStatus;
};

// Whether every member of expected is in actual with the same value, objects compared member by
// member in the same way.
bool Contains(const Json& actual, const Json& expected) {
  if (!expected.is_object()) return actual == expected;
  if (!actual.is_object()) return false;
  for (const auto& [key, value] : expected.items()) {
    if (!actual.contains(key) || !Contains(actual[key], value)) return false;
  }
  return true;
}

int PortOf(const std::string& line, const std::string& prefix) {
  int port = 0;
  if (line.rfind(prefix, 0) == 0) std::sscanf(line.c_str() + prefix.size(), "%d", &port);
  return port;
}

class DemoHostTest : public testing::Test {
 protected:
  void SetUp() override {
    // Orphans of the host would come to this process: that is how a leftover child shows.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    fixture = fs::path(tmpdir.Path()) / "fixture";
    fs::create_directories(fixture / "viewer");
    std::ofstream(fixture / "viewer" / "index.html") << "<html>demo viewer</html>";
    std::ofstream(fixture / "viewer" / "app.js") << "console.log('viewer');";
    std::ofstream(fixture / "secret.txt") << "top secret";
    fs::create_symlink("../secret.txt", fixture / "viewer" / "link.txt");

    host.emplace(std::vector<std::string>{"--port", "0", "--viewer-port", "0", "--viewer-dir",
                                          (fixture / "viewer").string(), "--pipe", PipeName},
                 (fixture / "host.log").string());
    const std::vector<std::string> lines = host->WaitReady();
    ASSERT_EQ(lines.size(), 4u) << Log();
    controlPort = PortOf(lines[0], "control: http://127.0.0.1:");
    viewerPort = PortOf(lines[1], "viewer: http://127.0.0.1:");
    commandPort = PortOf(lines[2], "command server port: ");
    ASSERT_GT(controlPort, 0) << lines[0];
    ASSERT_GT(viewerPort, 0) << lines[1];
    ASSERT_GT(commandPort, 0) << lines[2];
  }

  std::string Log() const {
    std::ifstream file(fixture / "host.log");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  static httplib::Result Get(int port, const std::string& path) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(30);
    return client.Get(path.c_str());
  }
  static Json GetJson(int port, const std::string& path) {
    const httplib::Result result = Get(port, path);
    if (!result || result->status != 200) return nullptr;
    return Json::parse(result->body, nullptr, false);
  }
  Json Control(const std::string& path, const std::string& body) const {
    httplib::Client client("127.0.0.1", controlPort);
    client.set_read_timeout(30);  // a docked view's start waits for the undock
    const httplib::Result result = client.Post(path.c_str(), body, "application/json");
    return result ? Json::parse(result->body, nullptr, false) : Json();
  }
  Json State() const { return GetJson(viewerPort, "/state"); }
  bool StateReaches(const Json& expected) const {
    return WaitUntil([&] { return Contains(State(), expected); }, StateWait);
  }
  bool FramesArrive(const Json& expected) const {
    return WaitUntil(
        [&] {
          const Json status = GetJson(controlPort, "/stream/status");
          return Contains(status, expected) && status.value("frameCount", 0) >= 3;
        },
        StateWait);
  }

  ScopedTmpdir tmpdir;  // the host's TMPDIR: its pipe socket and its run directory go there
  fs::path fixture;
  std::optional<HostProcess> host;
  int controlPort = 0, viewerPort = 0, commandPort = 0;
};

TEST_F(DemoHostTest, CommandsRoundTripThroughTheCommandServer) {
  struct Case {
    std::string command;
    Json expected;  // members the response must have
  };
  const std::vector<Case> cases = {
      {R"({"type":"ping","request_id":"r1"})",
       {{"success", true}, {"message", "pong"}, {"request_id", "r1"}}},
      {R"({"type":"echo","params":{"text":"hi","n":[1,2]}})",
       {{"success", true}, {"data", {{"text", "hi"}, {"n", {1, 2}}}}}},
      {R"({"type":"get_state"})",
       {{"success", true}, {"data", {{"mode", "none"}, {"undocked", Json::array()}}}}},
      {R"({"type":"launch_rocket"})", {{"success", false}}},
      {"not a command", {{"success", false}}},
  };
  auto client = cordane_test::TcpClient::Connect(commandPort);
  EXPECT_EQ(client->ReadGreeting().rfind("WELCOME UNITY-TCP 1 FRAMING=1 SERVER_VERSION=3", 0), 0u);
  for (const Case& one : cases) {
    client->SendFrame(one.command);
    const std::optional<std::string> response = client->ReadFrame(30s);
    ASSERT_TRUE(response) << one.command;
    const Json json = Json::parse(*response, nullptr, false);
    EXPECT_TRUE(Contains(json, one.expected)) << one.command << " -> " << *response;
  }
  EXPECT_TRUE(StateReaches({{"commands", cases.size()}})) << State().dump();
}

TEST_F(DemoHostTest, PipeLineRoundTripsThroughTheCompanion) {
  EXPECT_TRUE(WaitUntil(
      [&] {
        const Json state = State();
        return state.is_object() && state["pipe"].value("sent", 0) >= 1 &&
               state["pipe"].value("received", 0) >= 1;
      },
      StateWait))
      << State().dump();
  const std::string log = Log();
  EXPECT_NE(log.find("[host] companion received: hello from the editor"), std::string::npos) << log;
  EXPECT_NE(log.find("[host] pipe received: echo: hello from the editor"), std::string::npos)
      << log;
  EXPECT_NE(log.find("[Tessock] TSK: "), std::string::npos) << log;
}

TEST_F(DemoHostTest, ViewerServerAnswersConfigStateAndOnlyItsOwnFiles) {
  EXPECT_EQ(GetJson(viewerPort, "/config.json"),
            Json({{"controlUrl", "http://127.0.0.1:" + std::to_string(controlPort)},
                  {"commandPort", commandPort}}));
  const Json state = State();
  EXPECT_TRUE(Contains(state, {{"mode", "none"},
                               {"input", {{"count", 0}, {"last", nullptr}}},
                               {"commands", 0},
                               {"undocked", Json::array()}}))
      << state.dump();
  EXPECT_TRUE(state["tick"].is_number());

  struct Case {
    const char* path;
    int status;
    const char* contentType;  // for 200
    const char* body;         // for 200
  };
  const Case cases[] = {
      {"/", 200, "text/html; charset=utf-8", "<html>demo viewer</html>"},
      {"/app.js", 200, "text/javascript; charset=utf-8", "console.log('viewer');"},
      {"/missing.html", 404, nullptr, nullptr},
      {"/../secret.txt", 403, nullptr, nullptr},
      {"/%2e%2e/secret.txt", 403, nullptr, nullptr},
      {"/..%2fsecret.txt", 403, nullptr, nullptr},
      {"/.%2e/.%2e/.%2e/etc/passwd", 403, nullptr, nullptr},
      {"//etc/passwd", 403, nullptr, nullptr},
      {"/link.txt", 403, nullptr, nullptr},  // a link that leads out of the directory
  };
  for (const Case& one : cases) {
    const httplib::Result result = Get(viewerPort, one.path);
    ASSERT_TRUE(result) << one.path;
    EXPECT_EQ(result->status, one.status) << one.path;
    EXPECT_EQ(result->body.find("top secret"), std::string::npos) << one.path;
    if (one.status != 200) continue;
    EXPECT_EQ(result->body, one.body) << one.path;
    EXPECT_EQ(result->get_header_value("Content-Type"), one.contentType) << one.path;
  }
}

TEST_F(DemoHostTest, EditorWindowIsCapturedAndInputLandsInItsScene) {
  const Json windows = GetJson(controlPort, "/windows");
  ASSERT_TRUE(windows.is_array()) << windows.dump();
  uint32_t editor = 0;
  int views = 0, docked = 0;
  for (const Json& window : windows) {
    if (window.value("title", "") == EditorTitle && window.value("pid", 0) == host->Pid())
      editor = window["id"].get<uint32_t>();
    if (window.contains("viewType")) ++views;
    if (window.value("docked", false)) ++docked;
  }
  ASSERT_NE(editor, 0u) << windows.dump();
  EXPECT_EQ(views, 3) << windows.dump();
  EXPECT_EQ(docked, 2) << windows.dump();

  EXPECT_TRUE(Contains(Control("/stream/start", Json{{"windowId", editor}}.dump()),
                       {{"status", "capturing"}}));
  EXPECT_TRUE(FramesArrive({{"capturing", true}, {"windowId", editor}}));
  EXPECT_TRUE(StateReaches({{"mode", "window"}})) << State().dump();

  Control("/input", R"({"type":"mousedown","x":120,"y":80})");
  EXPECT_TRUE(StateReaches(
      {{"input", {{"count", 1}, {"last", {{"type", "mousedown"}, {"x", 120}, {"y", 80}}}}}}))
      << State().dump();
}

TEST_F(DemoHostTest, DockedViewIsUndockedForItsCaptureAndRedockedAfter) {
  const uint32_t scene = VirtualWindowIdBase + SceneInstanceId;
  EXPECT_TRUE(Contains(Control("/stream/start", Json{{"windowId", scene}}.dump()),
                       {{"status", "capturing"}}));
  EXPECT_TRUE(StateReaches({{"mode", "window"}, {"undocked", {SceneInstanceId}}}))
      << State().dump();
  EXPECT_TRUE(FramesArrive({{"capturing", true}}));
  // The undocked view's window, named by its view type in the page's list.
  const Json windows = GetJson(controlPort, "/windows");
  EXPECT_TRUE(std::any_of(windows.begin(), windows.end(), [&](const Json& window) {
    return Contains(window, {{"title", "Scene"}, {"viewType", "SceneView"}, {"pid", host->Pid()}});
  })) << windows.dump();

  EXPECT_TRUE(Contains(Control("/stream/stop", ""), {{"status", "stopped"}}));
  EXPECT_TRUE(StateReaches({{"mode", "none"}, {"undocked", Json::array()}})) << State().dump();
  EXPECT_NE(Log().find("Redock acknowledged"), std::string::npos) << Log();
}

// Its undock is answered with no window, so the server falls back to the view's screen region and
// injects through SendInput: the event lands in the editor window, at the view's place in it.
TEST_F(DemoHostTest, ViewThatStaysDockedIsCapturedAsItsRegionAndInputLandsThere) {
  const uint32_t inspector = VirtualWindowIdBase + InspectorInstanceId;
  Json region, editor;
  for (const Json& window : GetJson(controlPort, "/windows")) {
    if (window.value("id", 0u) == inspector) region = window;
    if (window.value("title", "") == EditorTitle) editor = window;
  }
  ASSERT_TRUE(region.is_object() && editor.is_object());
  EXPECT_TRUE(Contains(Control("/stream/start", Json{{"windowId", inspector}}.dump()),
                       {{"status", "capturing"}}));
  EXPECT_TRUE(FramesArrive({{"capturing", true}, {"width", region["w"]}, {"height", region["h"]}}));
  EXPECT_TRUE(StateReaches({{"mode", "region"}, {"undocked", Json::array()}})) << State().dump();

  Control("/input", R"({"type":"mousedown","x":10,"y":20})");
  const int x = region["x"].get<int>() - editor["x"].get<int>() - FrameLeft + 10;
  const int y = region["y"].get<int>() - editor["y"].get<int>() - FrameTop + 20;
  EXPECT_TRUE(StateReaches({{"input", {{"last", {{"type", "mousedown"}, {"x", x}, {"y", y}}}}}}))
      << State().dump();
}

TEST_F(DemoHostTest, OffscreenAndCompositeRequestsAreAnsweredWithPushedFramesOfTheirSize) {
  struct Case {
    const char* route;
    const char* body;
    int width, height;
  };
  const Case cases[] = {
      {"/stream/start-offscreen",
       R"({"width":320,"height":240,"fps":15,"windowType":"UnityEditor.SceneView"})", 320, 240},
      {"/stream/start-composite", R"({"width":400,"height":300,"fps":15})", 400, 300},
      {"/stream/resize", R"({"width":200,"height":120})", 200, 120},
  };
  for (const Case& one : cases) {
    Control(one.route, one.body);
    EXPECT_TRUE(FramesArrive({{"mode", "offscreen"}, {"width", one.width}, {"height", one.height}}))
        << one.route << ": " << GetJson(controlPort, "/stream/status").dump();
  }
  EXPECT_TRUE(StateReaches({{"mode", "offscreen"}})) << State().dump();
}

class DemoHostShutdownTest : public DemoHostTest, public testing::WithParamInterface<int> {};

// With a client connected, the pipe up and an undocked view captured, so that the stop has a
// redock to take while it waits.
TEST_P(DemoHostShutdownTest, StopsEverythingAndExitsZero) {
  auto client = cordane_test::TcpClient::Connect(commandPort);
  client->ReadGreeting();
  Control("/stream/start", Json{{"windowId", VirtualWindowIdBase + SceneInstanceId}}.dump());
  ASSERT_TRUE(StateReaches({{"undocked", {SceneInstanceId}}})) << State().dump();
  ASSERT_TRUE(WaitUntil([&] { return State()["pipe"].value("received", 0) >= 1; }, StateWait));
  const fs::path pipeSocket = fs::path(tmpdir.Path()) / (std::string("CoreFxPipe_") + PipeName);
  EXPECT_TRUE(fs::exists(pipeSocket));

  host->Signal(GetParam());
  const std::optional<int> status = host->WaitExit(30s);
  ASSERT_TRUE(status) << "still running\n" << Log();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status << "\n" << Log();
  const std::string log = Log();
  EXPECT_NE(log.find("[VSL] Server stopped"), std::string::npos) << log;
  EXPECT_NE(log.find("[Cordane] Cordane stopped."), std::string::npos) << log;
  EXPECT_NE(log.find("[Tessock] TSK: client stopped"), std::string::npos) << log;
  EXPECT_NE(log.find("[host] redocked view 21234"), std::string::npos) << log;
  EXPECT_EQ(log.find("Redock request timed out"), std::string::npos) << log;

  // Nothing left behind: no process (an orphan would have come to this one), nothing listening,
  // nothing in the temporary folder but the test's own files.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  for (const int port : {controlPort, viewerPort, commandPort})
    EXPECT_FALSE(Get(port, "/")) << port;
  std::vector<std::string> left;
  for (const fs::directory_entry& entry : fs::directory_iterator(tmpdir.Path()))
    if (entry.path() != fixture) left.push_back(entry.path().filename().string());
  EXPECT_TRUE(left.empty()) << testing::PrintToString(left);
}

INSTANTIATE_TEST_SUITE_P(Signals, DemoHostShutdownTest, testing::Values(SIGTERM, SIGINT),
                         [](const testing::TestParamInfo<int>& info) {
                           return info.param == SIGTERM ? "Sigterm" : "Sigint";
                         });

}  // namespace
