#include "demo_host.h"

#include <stdlib.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <thread>

#include "command_side.h"
#include "companion_pipe.h"
#include "editor_desktop.h"
#include "host_log.h"
#include "host_state.h"
#include "library_exports.h"
#include "pipe_side.h"
#include "stream_side.h"
#include "viewer_server.h"

namespace demo_host {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int FramesPerSecond = 30;
constexpr size_t ConsoleLines = 40;

// A fresh directory for the run's files (the default project, the command server's status file),
// removed at the end.
class RunDirectory {
 public:
  RunDirectory() {
    const char* tmpdir = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp") + "/demo-host-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
    path = pattern;
  }
  ~RunDirectory() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  RunDirectory(const RunDirectory&) = delete;
  RunDirectory& operator=(const RunDirectory&) = delete;

  const fs::path& Path() const { return path; }

 private:
  fs::path path;
};

std::string WallClock() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return text;
}

class Host {
 public:
  explicit Host(const LibraryExports& exports)
      : stream(exports.vistrel, desktop),
        commands(exports.cordane, [this] { return state.Json(); }),
        pipe(exports.tessock) {}

  // Starts every part; false (with the reason logged) when one of them cannot.
  bool Start(const HostOptions& options);
  void Run(const std::atomic<bool>& stop);
  void Stop();

 private:
  void Tick();
  void Apply(const LandedInput& landed);
  void Console(const std::string& line);

  RunDirectory runDirectory;
  EditorDesktop desktop;
  HostState state;
  StreamSide stream;
  CommandSide commands;
  PipeSide pipe;
  std::unique_ptr<CompanionPipe> companion;
  std::unique_ptr<ViewerServer> viewer;
  bool streamStarted = false, commandsStarted = false, pipeStarted = false;
  SceneState scene;
  HostStatus status;
};

bool Host::Start(const HostOptions& options) {
  try {
    companion = std::make_unique<CompanionPipe>(options.pipeName);
  } catch (const std::exception& error) {
    HostLog(std::string("the companion pipe cannot listen: ") + error.what());
    return false;
  }
  const int controlPort = stream.Start(options.controlPort);
  if (controlPort <= 0) {
    HostLog("the streaming server did not start on port " + std::to_string(options.controlPort));
    return false;
  }
  streamStarted = true;

  fs::path project = options.projectDir;
  if (project.empty()) {
    project = runDirectory.Path() / "DemoProject";
    fs::create_directories(project);
  }
  const fs::path statusFile = runDirectory.Path() / "command-server-status.json";
  const int commandPort = commands.Start(project.string(), statusFile.string(), controlPort);
  if (commandPort <= 0) {
    HostLog("the command server did not start: code " + std::to_string(commandPort));
    return false;
  }
  commandsStarted = true;
  HostLog("command server project " + project.string() + ", status file " + statusFile.string());

  pipeStarted = pipe.Start(options.pipeName);
  if (!pipeStarted) {
    HostLog("the pipe client did not start for " + options.pipeName);
    return false;
  }
  HostLog("companion pipe at " + companion->Path());

  const std::string config = "{\"controlUrl\":\"http://127.0.0.1:" + std::to_string(controlPort) +
                             "\",\"commandPort\":" + std::to_string(commandPort) + "}";
  viewer =
      std::make_unique<ViewerServer>(options.viewerDir, config, [this] { return state.Json(); });
  const int viewerPort = viewer->Start(options.viewerPort);
  if (viewerPort <= 0) {
    HostLog("the viewer server cannot listen on port " + std::to_string(options.viewerPort));
    return false;
  }
  HostLog("viewer files from " + options.viewerDir);
  state.Publish(status);

  Announce("control: http://127.0.0.1:" + std::to_string(controlPort) + "/");
  Announce("viewer: http://127.0.0.1:" + std::to_string(viewerPort) + "/");
  Announce("command server port: " + std::to_string(commandPort));
  Announce("ready");
  return true;
}

void Host::Run(const std::atomic<bool>& stop) {
  Clock::time_point next = Clock::now();
  while (!stop) {
    Tick();
    next += std::chrono::microseconds(1000000 / FramesPerSecond);
    const Clock::time_point now = Clock::now();
    if (next < now) next = now;  // behind: no burst of ticks to catch up
    std::this_thread::sleep_until(next);
  }
  HostLog("stopping");
}

void Host::Tick() {
  scene.tick = ++status.tick;
  scene.clock = WallClock();
  std::vector<LandedInput> landed = desktop.TakeInput();
  stream.Poll(landed);
  for (const LandedInput& input : landed) Apply(input);
  for (const std::string& line : commands.RunPending(scene.tick)) Console(line);
  for (const std::string& line : pipe.Exchange(scene.tick)) Console(line);
  desktop.Paint(scene);
  stream.Produce(scene);

  status.mode = stream.Mode();
  status.commands = commands.Executed();
  status.pipeSent = pipe.Sent();
  status.pipeReceived = pipe.Received();
  status.undocked = desktop.Undocked();
  state.Publish(status);
}

void Host::Apply(const LandedInput& landed) {
  const InputEvent& event = landed.event;
  ++status.inputCount;
  status.lastInputType = event.type;
  if (event.positioned) {
    status.lastX = event.x;
    status.lastY = event.y;
    scene.mark = InputMark{landed.view, event.x, event.y, landed.width, landed.height};
  }
  if (event.type == "wheel") scene.zoom += event.wheel > 0 ? 1 : event.wheel < 0 ? -1 : 0;
  if (event.type != "mousemove") Console(event.Describe());
}

void Host::Console(const std::string& line) {
  scene.console.push_back(line);
  while (scene.console.size() > ConsoleLines) scene.console.pop_front();
}

// Stops what was started, the streaming server first: its stop may wait for a redock.
void Host::Stop() {
  if (streamStarted) stream.Stop();
  if (commandsStarted) commands.Stop();
  if (pipeStarted) pipe.Stop();
  if (viewer) viewer->Stop();
  companion.reset();
  HostLog("stopped");
}

}  // namespace

int RunHost(const HostOptions& options, const std::atomic<bool>& stop) {
  LibraryExports exports;
  try {
    exports = LoadLibraryExports();
  } catch (const std::exception& error) {
    HostLog(error.what());
    return 1;
  }
  try {
    Host host(exports);
    // Whatever ends the run, what was started is stopped.
    bool clean = false;
    try {
      clean = host.Start(options);
      if (clean) host.Run(stop);
    } catch (const std::exception& error) {
      HostLog(std::string("failed: ") + error.what());
      clean = false;
    }
    host.Stop();
    return clean ? 0 : 1;
  } catch (const std::exception& error) {
    HostLog(std::string("failed: ") + error.what());
    return 1;
  }
}

}  // namespace demo_host
