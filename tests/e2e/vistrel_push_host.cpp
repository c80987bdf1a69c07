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
// Built twice: against libVistrel.so loaded by name, as the managed side loads it, and linked with
// the library's objects for what has no export yet.
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "stamped_picture.h"
#include "Vistrel.h"

#ifdef VISTREL_HOST_INTERNAL
#include "frame_policy.h"
#include "media/media_factories.h"
#include "stream_controller.h"
#else
#include "loaded_library.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;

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

uint32_t WallClockMs() {
  return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count());
}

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

  void Set(int width, int height, int fps) {
    std::lock_guard lock(mutex);
    format = {width, height, fps};
    changed.notify_all();
  }

  std::atomic<long> pushed{0};
  std::atomic<long> accepted{0};
  std::atomic<int64_t> pushNs{0};  // time spent inside VSL_PushFrame

 private:
  struct Format {
    int width = 0, height = 0, fps = 0;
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
      if (pictures.empty() || pictures[0].width() != now.width ||
          pictures[0].height() != now.height) {
        pictures = Painted(now.width, now.height);
      }
      StampedPicture* picture = &pictures[counter % pictures.size()];
      picture->Stamp(++counter, WallClockMs());
      const Clock::time_point pushStart = Clock::now();
      const bool ok = exports.pushFrame(picture->data(), now.width, now.height, picture->stride());
      pushNs +=
          std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - pushStart).count();
      ++pushed;
      if (ok) ++accepted;
      next += std::chrono::microseconds(1000000 / now.fps);
      if (next < Clock::now()) next = Clock::now();  // behind: no burst to catch up
      lock.lock();
      changed.wait_until(lock, next, [&] { return quitting; });
    }
  }

  Exports exports;
  std::mutex mutex;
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
    encoder->Encode(picture.data(), picture.stride(), width, height, i * 1000000LL / fps, i < 2);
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
  std::cout << "port " << port << std::endl;
  {
    Pusher pusher(exports);
#ifdef VISTREL_HOST_INTERNAL
    std::unique_ptr<Tone> tone;
#endif
    for (std::string line; std::getline(std::cin, line);) {
      std::istringstream words(line);
      std::string command;
      words >> command;
      if (command == "push") {
        int width = 0, height = 0, fps = 0;
        words >> width >> height >> fps;
        pusher.Set(width, height, fps);
        std::cout << "ok push" << std::endl;
#ifdef VISTREL_HOST_INTERNAL
      } else if (command == "encode") {
        std::string codec;
        int width = 0, height = 0, fps = 0, frames = 0;
        words >> codec >> width >> height >> fps >> frames;
        std::cout << EncodeAlone(codec, width, height, fps, frames) << std::endl;
      } else if (command == "tone") {
        if (!tone) tone = std::make_unique<Tone>();
        std::cout << "ok tone" << std::endl;
#endif
      } else if (command == "stats") {
        std::cout << "stats pushed=" << pusher.pushed << " accepted=" << pusher.accepted
                  << " pushNs=" << pusher.pushNs << " rss=" << ResidentKiB() << std::endl;
      } else {
        std::cout << "unknown " << command << std::endl;
      }
    }
  }
  exports.stopServer();
  return 0;
}
