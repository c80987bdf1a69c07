/*
 * Serves the streaming server by polling: Poll empties its mailboxes and works out the current
 * mode, and Produce then renders and pushes a frame if one is due. The two share the push target,
 * which a render request sets and which is dropped once the status no longer shows an off-screen
 * stream. Window handshakes go through the desktop, and each change there is followed by a fresh
 * window list.
 */
#include "stream_side.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <nlohmann/json.hpp>
#include <thread>

#include "host_log.h"

namespace demo_host {
namespace {

// A view's id in the server's window list is this base plus its InstanceID: 0x10000005 stands for
// view 5.
constexpr uint32_t VirtualWindowIdBase = 0x10000000;
// Pushed frames larger than this are cut down: a page may ask for any size.
constexpr int MaxPushWidth = 3840, MaxPushHeight = 2160;

std::string ViewName(ViewKind view) {
  switch (view) {
    case ViewKind::Editor:
      return "editor";
    case ViewKind::Scene:
      return "scene";
    case ViewKind::Game:
      return "game";
    case ViewKind::Inspector:
      return "inspector";
  }
  return "?";
}

}  // namespace

// Both are kept as references and must outlive this object.
StreamSide::StreamSide(const VistrelApi& api, EditorDesktop& desktop)
    : api(api), desktop(desktop) {}

int StreamSide::Start(int port) {
  api.setLogCallback(&VistrelLog);
  api.setUnityPid(static_cast<int32_t>(getpid()));
  const int bound = api.startServer(port);
  // The list is handed over only once the server runs; later updates follow each undock and
  // redock.
  if (bound > 0) UpdateWindowList();
  return bound;
}

// While the stop waits, the handshakes are answered on a thread of their own; the main loop, which
// owns the desktop otherwise, is blocked here meanwhile.
void StreamSide::Stop() {
  std::atomic<bool> stopping{true};
  std::thread handshakes([&] {
    while (stopping) {
      TakeHandshakes();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  api.stopServer();
  // Cleared only after the stop has returned, so handshakes are answered for as long as it may
  // wait. The join must come before the return, because the thread uses this function's locals.
  stopping = false;
  handshakes.join();
}

void StreamSide::Poll(std::vector<LandedInput>& landed) {
  // The order matters. Handshakes come first so that ReadMode sees the views undocked just now,
  // and input comes last so that it is matched to the target that ReadMode left in place.
  TakeHandshakes();
  TakeRenderRequests();
  ReadMode();
  TakeOffscreenInput(landed);
}

void StreamSide::TakeHandshakes() {
  if (const int32_t id = api.getPendingUndockRequest(); id != 0) {
    const HWND window = desktop.Undock(id);
    if (window != nullptr) {
      HostLog("undocked view " + std::to_string(id) + " into a window of its own");
      // Sent before the completion below, so the server already has the new window in its list
      // when it hears that the undock is done.
      UpdateWindowList();
    } else {
      HostLog("undock request for " + std::to_string(id) +
              ": no view can be undocked for it, so the server captures its screen region");
    }
    // Answered in either case; a null window goes back as 0.
    api.completeUndock(id, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window)));
  }
  if (const int32_t id = api.getPendingRedockRequest(); id != 0) {
    if (desktop.Redock(id)) {
      HostLog("redocked view " + std::to_string(id));
      UpdateWindowList();
    }
    // Completed even when there was nothing to redock, so that the request doesn't stay open.
    api.completeRedock(id);
  }
}

void StreamSide::TakeRenderRequests() {
  char text[256];
  int32_t fps = 0, width = 0, height = 0;
  float dpr = 0;
  if (api.getPendingOffscreenRequest(text, sizeof text, &fps, &width, &height, &dpr) == 1) {
    // The target must exist before SetPushSize, which reads its view and fills in the two zeros.
    // If a composite request is waiting too, it is read later and replaces this target.
    push = PushTarget{desktop.ViewOfType(text), 0, 0, fps};
    SetPushSize(width, height);
    HostLog("off-screen request for " + std::string(text) + ": rendering the " +
            ViewName(push->view) + " view at " + std::to_string(push->width) + "x" +
            std::to_string(push->height) + " @" + std::to_string(fps) + "fps");
  }
  // The body of a composite request is the page's to fill; the host renders the whole editor, so
  // the body is not taken.
  if (api.getPendingCompositeRequest(nullptr, 0, &fps, &width, &height, &dpr) == 1) {
    push = PushTarget{ViewKind::Editor, 0, 0, fps};
    SetPushSize(width, height);
    HostLog("composite request: rendering the editor at " + std::to_string(push->width) + "x" +
            std::to_string(push->height) + " @" + std::to_string(fps) + "fps");
  }
  // The call stands before the test of push, so a resize without a target is still taken and can't
  // hit a later stream.
  if (api.getPendingResize(&width, &height, &dpr) == 1 && push) {
    SetPushSize(width, height);
    HostLog("resize request: now " + std::to_string(push->width) + "x" +
            std::to_string(push->height));
  }
}

// Sizes of 0 or less give the view's size in the editor.
void StreamSide::SetPushSize(int width, int height) {
  // Needs push to be set. Each side is handled on its own: a request for 5000x0 gives a width of
  // 3840 and the view's own height.
  const Box natural = desktop.ClientOf(push->view);
  push->width = width > 0 ? std::min(width, MaxPushWidth) : natural.w;
  push->height = height > 0 ? std::min(height, MaxPushHeight) : natural.h;
}

void StreamSide::ReadMode() {
  char text[512];
  int32_t length = 0;
  nlohmann::json status;
  if (api.getStreamStatusJson(text, sizeof text, &length) == 1)
    status = nlohmann::json::parse(std::string(text, static_cast<size_t>(length)), nullptr, false);
  // A failed call or unreadable text becomes an empty object, so the defaults below apply: the
  // mode is "none" and the push target is dropped.
  if (!status.is_object()) status = nlohmann::json::object();
  const bool capturing = status.value("capturing", false);
  // Read as a signed number and cast back, so that -1 and 4294967295 both arrive as 0xFFFFFFFF,
  // the value that means no window here.
  const uint32_t windowId = static_cast<uint32_t>(status.value("windowId", 0));
  // A window capture started while off screen leaves the off-screen flag set: the window id tells.
  const bool pushing = status.value("mode", "") == "offscreen" && windowId == 0xFFFFFFFF;
  const std::vector<int32_t> undocked = desktop.Undocked();
  const bool virtualId = windowId >= VirtualWindowIdBase && windowId != 0xFFFFFFFF;
  const bool undockedView =
      virtualId &&
      std::find(undocked.begin(), undocked.end(),
                static_cast<int32_t>(windowId - VirtualWindowIdBase)) != undocked.end();
  // While capturing, 0x10000005 is "window" if view 5 is undocked, and "region" if it is still
  // docked, as only its part of the screen can be captured. Ids below the base are "window".
  mode = pushing                      ? "offscreen"
         : !capturing                 ? "none"
         : virtualId && !undockedView ? "region"
                                      : "window";
  if (!pushing) push.reset();
}

// Events the page sent while off screen, in the pushed frame's pixels.
void StreamSide::TakeOffscreenInput(std::vector<LandedInput>& landed) {
  char message[4096];
  for (int32_t length; (length = api.getPendingInput(message, sizeof message)) > 0;) {
    const std::optional<InputEvent> event =
        EventFromJson(std::string_view(message, static_cast<size_t>(length)));
    // Without a target there is no view to land on. The event is dropped, but the loop goes on so
    // that the queue is still emptied.
    if (!event || !push) continue;
    landed.push_back({*event, push->view, push->width, push->height});
  }
}

void StreamSide::Produce(const SceneState& scene) {
  if (mode == "window" || mode == "region") tone.KeepPlaying();
  if (!push) return;
  const Clock::time_point now = Clock::now();
  if (now < nextPush) return;
  // Keeps a rate of 0 or less from dividing by zero or setting the schedule back.
  const int fps = std::max(push->fps, 1);
  // Counted from the time the frame was due, so small delays don't add up: at 30 fps a frame due
  // at 100 ms but drawn at 105 is followed by one at about 133. After a long pause the schedule
  // restarts from now, with no burst of missed frames.
  nextPush = std::max(nextPush + std::chrono::microseconds(1000000 / fps), now);
  // Made anew for each frame, so a resize takes effect with the next push.
  Canvas canvas(push->width, push->height);
  RenderView(push->view, scene, canvas);
  api.pushFrame(reinterpret_cast<const uint8_t*>(canvas.Pixels()), canvas.Width(), canvas.Height(),
                canvas.StrideBytes());
}

void StreamSide::UpdateWindowList() { api.updateWindowList(desktop.WindowListJson().c_str()); }

}  // namespace demo_host
