// The managed side of the streaming server: starts it, hands it the editor's window list, answers
// its undock and redock requests with windows on the simulated desktop, renders the off-screen and
// composite views it asks for and pushes them, and drains the off-screen input queue.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "editor_desktop.h"
#include "library_exports.h"
#include "system_tone.h"

namespace demo_host {

class StreamSide {
 public:
  StreamSide(const VistrelApi& api, EditorDesktop& desktop);

  // The control API's port, or 0 when the server did not start.
  int Start(int port);
  // VSL_StopServer. A redock request that the stop posts is taken on another thread while the stop
  // waits for it, as the managed side must.
  void Stop();

  // The mailboxes and the off-screen input queue; input that reached the scene is added to landed.
  void Poll(std::vector<LandedInput>& landed);
  // The pushed frame of an off-screen or composite stream when its time has come, and the tone
  // while a window or region is captured.
  void Produce(const SceneState& scene);

  // none, window, region or offscreen, as of the last Poll.
  const std::string& Mode() const { return mode; }

 private:
  using Clock = std::chrono::steady_clock;

  struct PushTarget {
    ViewKind view = ViewKind::Game;
    int width = 0, height = 0;
    int fps = 30;
  };

  void TakeHandshakes();
  void TakeRenderRequests();
  void TakeOffscreenInput(std::vector<LandedInput>& landed);
  void ReadMode();
  void UpdateWindowList();
  void SetPushSize(int width, int height);

  const VistrelApi& api;
  EditorDesktop& desktop;
  std::string mode = "none";
  std::optional<PushTarget> push;  // while an off-screen stream runs and no capture replaced it
  Clock::time_point nextPush{};
  SystemTone tone;
};

}  // namespace demo_host
