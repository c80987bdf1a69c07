#include "editor_desktop.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "winapi/sim/input.h"

namespace demo_host {
namespace {

constexpr int ScreenWidth = 1920, ScreenHeight = 1080;
constexpr int Border = 4, TitleBar = 30;
constexpr Box EditorClient{40 + Border, 40 + TitleBar, 1272, 766};
constexpr Box GameClient{1344 + Border, 150 + TitleBar, 532, 386};

RECT ToRect(const Box& box) { return {box.x, box.y, box.x + box.w, box.y + box.h}; }

// A window of this process, framed around the given client area.
HWND MakeWindow(const char* title, const Box& client) {
  WinSimWindow record{};
  record.className = "DemoEditorWindow";
  record.title = title;
  record.windowRect = ToRect({client.x - Border, client.y - TitleBar, client.w + 2 * Border,
                              client.h + TitleBar + Border});
  record.clientRect = ToRect(client);
  record.fillColour = 0x383838;
  record.frameColour = 0x1E1E1E;
  return WinSim_CreateWindow(&record, WinSimOnTop);
}

Box OnScreen(const Box& inClient) {
  return {EditorClient.x + inClient.x, EditorClient.y + inClient.y, inClient.w, inClient.h};
}

}  // namespace

EditorDesktop::EditorDesktop() {
  WinSim_SetScreenSize(ScreenWidth, ScreenHeight);
  WinSim_SetDesktopColour(0x20304A);
  editorWindow = MakeWindow("Demo Project - Main - Editor", EditorClient);
  const EditorLayout layout = LayoutEditor(EditorClient.w, EditorClient.h);
  views = {
      {21234, "Scene", "UnityEditor.SceneView", "SceneView", ViewKind::Scene, Placement::Docked,
       nullptr, OnScreen(layout.scene)},
      {21236, "Inspector", "UnityEditor.InspectorWindow", "Inspector", ViewKind::Inspector,
       Placement::Fixed, nullptr, OnScreen(layout.inspector)},
      {21238, "Game", "UnityEditor.GameView", "GameView", ViewKind::Game, Placement::Floating,
       nullptr, GameClient},
  };
  for (View& view : views) {
    if (view.placement == Placement::Floating) view.window = MakeWindow(view.title, view.rect);
  }
  focusWindow = editorWindow;
}

EditorDesktop::~EditorDesktop() {
  for (const View& view : views) {
    if (view.window != nullptr) WinSim_DestroyWindow(view.window);
  }
  WinSim_DestroyWindow(editorWindow);
}

std::string EditorDesktop::WindowListJson() const {
  nlohmann::json list = nlohmann::json::array();
  for (const View& view : views) {
    list.push_back({{"id", view.instanceId},
                    {"title", view.title},
                    {"type", view.type},
                    {"viewType", view.viewType},
                    {"docked", view.placement != Placement::Floating && view.window == nullptr},
                    {"x", view.rect.x},
                    {"y", view.rect.y},
                    {"w", view.rect.w},
                    {"h", view.rect.h}});
  }
  return list.dump();
}

HWND EditorDesktop::Undock(int32_t instanceId) {
  for (View& view : views) {
    if (view.instanceId != instanceId || view.placement != Placement::Docked) continue;
    if (view.window == nullptr) view.window = MakeWindow(view.title, view.rect);
    return view.window;
  }
  return nullptr;
}

bool EditorDesktop::Redock(int32_t instanceId) {
  for (View& view : views) {
    if (view.instanceId != instanceId || view.placement != Placement::Docked ||
        view.window == nullptr)
      continue;
    if (focusWindow == view.window) focusWindow = editorWindow;
    WinSim_DestroyWindow(view.window);
    view.window = nullptr;
    return true;
  }
  return false;
}

std::vector<int32_t> EditorDesktop::Undocked() const {
  std::vector<int32_t> ids;
  for (const View& view : views) {
    if (view.placement == Placement::Docked && view.window != nullptr)
      ids.push_back(view.instanceId);
  }
  return ids;
}

ViewKind EditorDesktop::ViewOfType(const std::string& type) const {
  for (const View& view : views) {
    if (type == view.type) return view.kind;
  }
  return ViewKind::Game;
}

Box EditorDesktop::ClientOf(ViewKind kind) const {
  for (const View& view : views) {
    if (view.kind == kind) return view.rect;
  }
  return EditorClient;
}

std::vector<EditorDesktop::Surface> EditorDesktop::Surfaces() const {
  std::vector<Surface> surfaces;
  for (const View& view : views) {
    if (view.placement == Placement::Docked && view.window != nullptr)
      surfaces.push_back({view.window, view.kind, view.rect});
  }
  for (const View& view : views) {
    if (view.placement == Placement::Floating)
      surfaces.push_back({view.window, view.kind, view.rect});
  }
  surfaces.push_back({editorWindow, ViewKind::Editor, EditorClient});
  return surfaces;
}

std::vector<LandedInput> EditorDesktop::TakeInput() {
  std::vector<LandedInput> landed;
  const std::vector<Surface> surfaces = Surfaces();
  for (const Surface& surface : surfaces) TakePosted(surface, landed);
  TakeSent(surfaces, landed);
  return landed;
}

void EditorDesktop::TakePosted(const Surface& surface, std::vector<LandedInput>& landed) {
  WinSimMessage messages[64];
  for (int count; (count = WinSim_TakePostedMessages(surface.window, messages, 64)) > 0;) {
    for (int i = 0; i < count; ++i) {
      const std::optional<InputEvent> event = EventFromMessage(messages[i]);
      if (!event) continue;
      if (event->positioned) focusWindow = surface.window;
      landed.push_back({*event, surface.view, surface.client.w, surface.client.h});
    }
  }
}

// Records given to SendInput act on the screen: a positioned one lands on the topmost of the
// editor's windows under its point (or on none of them), the others on the window last pointed at.
void EditorDesktop::TakeSent(const std::vector<Surface>& surfaces,
                             std::vector<LandedInput>& landed) {
  INPUT inputs[64];
  for (int count; (count = WinSim_TakeSentInput(inputs, 64)) > 0;) {
    for (int i = 0; i < count; ++i) {
      std::optional<InputEvent> event = EventFromSentInput(inputs[i], ScreenWidth, ScreenHeight);
      if (!event) continue;
      const auto target =
          std::find_if(surfaces.begin(), surfaces.end(), [&](const Surface& surface) {
            return event->positioned ? surface.client.Contains(event->x, event->y)
                                     : surface.window == focusWindow;
          });
      if (target == surfaces.end()) continue;
      if (event->positioned) {
        event->x -= target->client.x;
        event->y -= target->client.y;
        focusWindow = target->window;
      }
      landed.push_back({*event, target->view, target->client.w, target->client.h});
    }
  }
}

void EditorDesktop::Paint(const SceneState& state) {
  for (const Surface& surface : Surfaces()) {
    Canvas canvas(surface.client.w, surface.client.h);
    RenderView(surface.view, state, canvas);
    WinSim_SetWindowPixels(surface.window, reinterpret_cast<const WinSimPixel*>(canvas.Pixels()),
                           canvas.Width(), canvas.Height());
  }
}

}  // namespace demo_host
