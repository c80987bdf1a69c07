// Stands in for the editor host in the browser tests and benchmarks: starts the streaming server on
// an ephemeral port, prints "port <n>", and pushes frames of a StampedPicture through VSL_PushFrame
// at a steady rate. Commands, one a line on standard input, each answered by one line; the server
// stops when standard input ends:
//
//   push <width> <height> <fps>   push frames of that size and rate from now on ("push 0 0 0" stops)
//   tone                          system audio, a 440 Hz tone in 10 ms packets of 44.1 kHz mono, fed
//                                 to the controller's audio callback (built with VISTREL_HOST_INTERNAL)
//   encode <vp8|h264> <width> <height> <fps> <frames>
//                                 the encoder alone on the same pictures at the same rate, set up
//                                 as the server sets it up for pushed frames, outside the server:
//                                 "encode frames=<encoded> ns=<time inside Encode>" (internal build)
//   stats                         "stats pushed=<frames> accepted=<true results>
//                                 pushNs=<time inside VSL_PushFrame> rss=<KiB>"
//
// The managed side of capture control on the simulated desktop (internal build):
//
//   window <x> <y> <w> <h>        a window of this process showing a StampedPicture: "window <id>";
//                                 what is posted to it is collected from now on
//   posted                        "posted" and " <message>,<wParam>,<lParam>,<wall-clock us>" for
//                                 each message collected since the last "posted"
//   dock <id> <x> <y> <w> <h>     a StampedPicture window at that rectangle, and the host's window
//                                 list naming a docked view <id> there; no undock is ever answered
//   play <seconds>                a 440 Hz tone played on the simulated audio endpoint
//   offscreen                     from now on the host polls: an off-screen request starts pushes
//                                 of its size and rate, a resize stops them after three frames of
//                                 the new size, and every message of VSL_GetPendingInput is
//                                 printed as "input <hex>"
//   state                         "state request=<type>:<w>x<h>@<fps> resize=<w>x<h>
//                                 pushed=<frames> heartbeat=<seconds since, or -1>"
//
// Built twice: against libVistrel.so loaded by name, as the managed side loads it, and linked with
// the library's objects for what has no export yet.
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "hex_text.h"
#include "stamped_picture.h"
#include "Vistrel.h"

#ifdef VISTREL_HOST_INTERNAL
#include "frame_policy.h"
#include "media/media_factories.h"
#include "stream_controller.h"
#include "winapi/sim/audio.h"
#include "winapi/sim/desktop.h"
#else
#include "loaded_library.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::mutex outputMutex;

// One line of standard output; the polling threads write too.
void Say(const std::string& line) {
  std::lock_guard lock(outputMutex);
  std::cout << line << std::endl;
}

struct Exports {
  decltype(&VSL_StartServer) startServer;
  decltype(&VSL_StopServer) stopServer;
  decltype(&VSL_PushFrame) pushFrame;
};

#ifdef VISTREL_HOST_INTERNAL
Exports Bind() { return {&VSL_StartServer, &VSL_StopServer, &VSL_PushFrame}; }
#else
Exports Bind() {
  static LoadedLibrary library("Vistrel");
  return {library.Get<decltype(VSL_StartServer)>("VSL_StartServer"),
          library.Get<decltype(VSL_StopServer)>("VSL_StopServer"),
          library.Get<decltype(VSL_PushFrame)>("VSL_PushFrame")};
}
#endif

int64_t WallClockUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

uint32_t WallClockMs() { return uint32_t(WallClockUs() / 1000); }

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// A second of moving pictures, painted once per size, so that a push costs the host only the stamp.
// A stride wider than the row, as a host's render target may have.
std::vector<StampedPicture> Painted(int width, int height) {
  std::vector<StampedPicture> pictures;
  for (uint32_t i = 0; i < 30; ++i) {
    pictures.emplace_back(width, height, width * 4 + 64);
    pictures.back().Paint(i);
  }
  return pictures;
}

class Pusher {
 public:
  explicit Pusher(Exports exports) : exports(exports), thread([this] { Run(); }) {}
  ~Pusher() {
    {
      std::lock_guard lock(mutex);
      quitting = true;
    }
    changed.notify_all();
    thread.join();
  }

  // frames > 0: that many, then none until the next Set. Returns once a push in flight has
  // returned, so that no frame of the old format follows.
  void Set(int width, int height, int fps, int frames = 0) {
    {
      std::lock_guard lock(mutex);
      format = {width, height, fps, frames, format.generation + 1};
      changed.notify_all();
    }
    std::lock_guard wait(pushing);
  }

  std::atomic<long> pushed{0};
  std::atomic<long> accepted{0};
  std::atomic<int64_t> pushNs{0};  // time spent inside VSL_PushFrame

 private:
  struct Format {
    int width = 0, height = 0, fps = 0, frames = 0;
    uint64_t generation = 0;  // which Set it came from
  };

  void Run() {
    std::vector<StampedPicture> pictures;
    Clock::time_point next = Clock::now();
    uint32_t counter = 0;
    std::unique_lock lock(mutex);
    while (!quitting) {
      if (format.fps <= 0 || format.width <= 0 || format.height <= 0) {
        changed.wait(lock);
        next = Clock::now();
        continue;
      }
      const Format now = format;
      lock.unlock();
      if (pictures.empty() || pictures[0].Width() != now.width ||
          pictures[0].Height() != now.height) {
        pictures = Painted(now.width, now.height);
      }
      StampedPicture* picture = &pictures[counter % pictures.size()];
      picture->Stamp(++counter, WallClockMs());
      std::unique_lock push(pushing);
      const Clock::time_point pushStart = Clock::now();
      const bool ok = exports.pushFrame(picture->Data(), now.width, now.height, picture->Stride());
      push.unlock();
      pushNs +=
          std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - pushStart).count();
      ++pushed;
      if (ok) ++accepted;
      next += std::chrono::microseconds(1000000 / now.fps);
      if (next < Clock::now()) next = Clock::now();  // behind: no burst to catch up
      lock.lock();
      if (format.generation == now.generation && format.frames > 0 && --format.frames == 0)
        format.fps = 0;
      changed.wait_until(lock, next, [&] { return quitting; });
    }
  }

  Exports exports;
  std::mutex mutex;
  std::mutex pushing;  // held through VSL_PushFrame
  std::condition_variable changed;
  bool quitting = false;
  Format format;
  std::thread thread;
};

#ifdef VISTREL_HOST_INTERNAL
// The capture source's audio thread, as far as the controller can tell.
class Tone {
 public:
  Tone()
      : thread([this] {
          constexpr int Rate = 44100;
          constexpr uint32_t Frames = Rate / 100;
          float samples[Frames];
          long sample = 0;
          Clock::time_point next = Clock::now();
          while (!quitting) {
            for (uint32_t i = 0; i < Frames; ++i, ++sample)
              samples[i] = float(0.4 * std::sin(2 * M_PI * 440.0 * double(sample) / Rate));
            const int64_t nowUs = std::chrono::duration_cast<std::chrono::microseconds>(
                                      Clock::now().time_since_epoch())
                                      .count();
            vistrel::StreamController::Instance().OnCapturedAudio(
                {samples, Frames, 1, Rate, nowUs});
            next += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(next);
          }
        }) {}
  ~Tone() {
    quitting = true;
    thread.join();
  }

 private:
  std::atomic<bool> quitting{false};
  std::thread thread;
};

// Runs step every interval on a thread of its own until destroyed.
class Poller {
 public:
  Poller(std::chrono::microseconds interval, std::function<void()> step)
      : thread([this, interval, step = std::move(step)] {
          while (!quitting) {
            step();
            std::this_thread::sleep_for(interval);
          }
        }) {}
  ~Poller() {
    quitting = true;
    thread.join();
  }

 private:
  std::atomic<bool> quitting{false};
  std::thread thread;
};

// A window of this process whose client area shows a StampedPicture: its bytes are the simulated
// desktop's pixels (blue, green, red, fourth byte).
HWND PictureWindow(const char* title, int x, int y, int w, int h) {
  StampedPicture picture(w, h, w * 4);
  picture.Paint(0);
  picture.Stamp(0, 0);
  WinSimWindow record{};
  record.title = title;
  record.windowRect = {x, y, x + w, y + h};
  HWND window = WinSim_CreateWindow(&record, WinSimOnTop);
  WinSim_SetWindowPixels(window, reinterpret_cast<const WinSimPixel*>(picture.Data()), w, h);
  return window;
}

// What is posted to a window, taken as soon as it arrives and stamped with the wall clock.
class PostedMessages {
 public:
  explicit PostedMessages(HWND window) : window(window), poller(100us, [this] { Take(); }) {}

  std::string Report() {
    std::lock_guard lock(mutex);
    return "posted" + std::exchange(collected, std::string());
  }

 private:
  void Take() {
    WinSimMessage messages[64];
    const int count = WinSim_TakePostedMessages(window, messages, 64);
    if (count <= 0) return;
    const int64_t now = WallClockUs();
    std::lock_guard lock(mutex);
    for (int i = 0; i < count; ++i) {
      collected += " " + std::to_string(messages[i].message) + "," +
                   std::to_string(messages[i].wParam) + "," + std::to_string(messages[i].lParam) +
                   "," + std::to_string(now);
    }
  }

  HWND window;
  std::mutex mutex;
  std::string collected;
  Poller poller;  // last: stops before the rest goes
};

// The managed side's polling of the off-screen mailboxes, every 5 ms.
class OffscreenHost {
 public:
  explicit OffscreenHost(Pusher& pusher) : pusher(pusher), poller(5ms, [this] { Poll(); }) {}

  std::string State() {
    std::lock_guard lock(mutex);
    char age[32];
    std::snprintf(age, sizeof age, "%.1f", VSL_GetSecondsSinceLastHeartbeat());
    return "state request=" + request + " resize=" + resize +
           " pushed=" + std::to_string(pusher.pushed) + " heartbeat=" + age;
  }

 private:
  void Poll() {
    char type[128];
    int32_t fps = 0, width = 0, height = 0;
    float dpr = 0;
    if (VSL_GetPendingOffscreenRequest(type, sizeof type, &fps, &width, &height, &dpr) == 1) {
      std::lock_guard lock(mutex);
      request = std::string(type) + ":" + std::to_string(width) + "x" + std::to_string(height) +
                "@" + std::to_string(fps);
      requested = {width, height, fps};
      pusher.Set(width, height, fps);
    }
    // Three more frames of the size being rendered; the new size would come with the next render.
    if (VSL_GetPendingResize(&width, &height, &dpr) == 1) {
      std::lock_guard lock(mutex);
      resize = std::to_string(width) + "x" + std::to_string(height);
      pusher.Set(requested[0], requested[1], requested[2], 3);
    }
    char message[4096];
    for (int32_t n; (n = VSL_GetPendingInput(message, sizeof message)) > 0;) {
      Say("input " + Hex(std::string(message, size_t(n))));
    }
  }

  Pusher& pusher;
  std::mutex mutex;
  std::string request = "none";
  std::string resize = "none";
  std::array<int32_t, 3> requested{};  // width, height, fps
  Poller poller;
};

// Samples of a tone on the simulated endpoint's mix format (48 kHz float stereo by default).
void PlayTone(int seconds) {
  constexpr int Rate = 48000;
  std::vector<float> samples(size_t(Rate) * seconds * 2);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = float(0.4 * std::sin(2 * M_PI * 440.0 * double(i / 2) / Rate));
  WinSim_PlayAudio(samples.data(), UINT32(samples.size() / 2));
}

// The encoder the server would pick, set up as the server sets it up for pushed frames, on the
// pictures the pusher makes, stamped at fps a second, timed around Encode only.
std::string EncodeAlone(const std::string& codec, int width, int height, int fps, int frames) {
  std::unique_ptr<vistrel::IVideoEncoder> encoder =
      codec == "vp8" ? vistrel::CreateVp8SoftwareEncoder() : vistrel::CreateWinVideoEncoder();
  long encoded = 0;
  const auto count = [&encoded](const vistrel::EncodedFrame&) { ++encoded; };
  if (codec == "vp8") {
    vistrel::SetVp8EncoderFrameCallback(encoder.get(), count);
  } else {
    vistrel::SetWinVideoEncoderFrameCallback(encoder.get(), count);
  }
  // Pushed frames without a capture start run the encoder at the rate and bitrate of fps 0.
  if (!encoder->Initialize(width, height, vistrel::EffectiveFps(0),
                           vistrel::BitrateKbpsFor(width, height, 0, 4000)))
    return "encode failed";
  std::vector<StampedPicture> pictures = Painted(width, height);
  int64_t ns = 0;
  for (int i = 0; i < frames; ++i) {
    StampedPicture& picture = pictures[size_t(i) % pictures.size()];
    picture.Stamp(uint32_t(i + 1), WallClockMs());
    const Clock::time_point start = Clock::now();
    encoder->Encode(picture.Data(), picture.Stride(), width, height, i * 1000000LL / fps, i < 2);
    ns += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
  }
  encoder->Shutdown();
  return "encode frames=" + std::to_string(encoded) + " ns=" + std::to_string(ns);
}
#endif

}  // namespace

int main() {
  const Exports exports = Bind();
  const int32_t port = exports.startServer(0);
  if (port <= 0) {
    std::fprintf(stderr, "server did not start\n");
    return 1;
  }
  Say("port " + std::to_string(port));
  {
    Pusher pusher(exports);
#ifdef VISTREL_HOST_INTERNAL
    std::unique_ptr<Tone> tone;
    std::unique_ptr<PostedMessages> posted;
    std::unique_ptr<OffscreenHost> offscreen;
#endif
    for (std::string line; std::getline(std::cin, line);) {
      std::istringstream words(line);
      std::string command;
      words >> command;
      if (command == "push") {
        int width = 0, height = 0, fps = 0;
        words >> width >> height >> fps;
        pusher.Set(width, height, fps);
        Say("ok push");
#ifdef VISTREL_HOST_INTERNAL
      } else if (command == "encode") {
        std::string codec;
        int width = 0, height = 0, fps = 0, frames = 0;
        words >> codec >> width >> height >> fps >> frames;
        Say(EncodeAlone(codec, width, height, fps, frames));
      } else if (command == "tone") {
        if (!tone) tone = std::make_unique<Tone>();
        Say("ok tone");
      } else if (command == "window" || command == "dock") {
        int id = 0, x = 0, y = 0, w = 0, h = 0;
        if (command == "dock") words >> id;
        words >> x >> y >> w >> h;
        const HWND window = PictureWindow(command == "dock" ? "Editor" : "Scene", x, y, w, h);
        if (command == "window") {
          posted = std::make_unique<PostedMessages>(window);
          Say("window " + std::to_string(reinterpret_cast<uintptr_t>(window)));
        } else {
          const std::string list =
              "[{\"id\":" + std::to_string(id) +
              ",\"title\":\"Scene\",\"docked\":true,\"x\":" + std::to_string(x) +
              ",\"y\":" + std::to_string(y) + ",\"w\":" + std::to_string(w) +
              ",\"h\":" + std::to_string(h) + "}]";
          Say(VSL_UpdateWindowList(list.c_str()) ? "ok dock" : "dock failed");
        }
      } else if (command == "posted") {
        Say(posted ? posted->Report() : "posted");
      } else if (command == "play") {
        int seconds = 0;
        words >> seconds;
        PlayTone(seconds);
        Say("ok play");
      } else if (command == "offscreen") {
        if (!offscreen) offscreen = std::make_unique<OffscreenHost>(pusher);
        Say("ok offscreen");
      } else if (command == "state") {
        Say(offscreen ? offscreen->State() : "state");
#endif
      } else if (command == "stats") {
        Say("stats pushed=" + std::to_string(pusher.pushed) +
            " accepted=" + std::to_string(pusher.accepted) +
            " pushNs=" + std::to_string(pusher.pushNs) + " rss=" + std::to_string(ResidentKiB()));
      } else {
        Say("unknown " + command);
      }
    }
  }
  exports.stopServer();
  return 0;
}
