// The editor's windows on the simulated desktop: the main editor window with its docked views, a
// floating game view, and a window for every view the streaming server has had undocked. Paints
// them every tick, collects the input that reached them and describes them in the window list
// that the streaming server is given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editor_scene.h"
#include "input_event.h"
#include "winapi/sim/desktop.h"

namespace demo_host {

// An input event with the surface it landed on.
struct LandedInput {
  InputEvent event;
  ViewKind view = ViewKind::Editor;
  int width = 1, height = 1;  // the surface's size, in which the event's x and y lie
};

class EditorDesktop {
 public:
  EditorDesktop();
  ~EditorDesktop();
  EditorDesktop(const EditorDesktop&) = delete;
  EditorDesktop& operator=(const EditorDesktop&) = delete;

  // The editor's views in the host's window-list format.
  std::string WindowListJson() const;

  // A window of its own for the docked view with that InstanceID; null when there is no such
  // docked view or the view cannot leave the editor window (its capture then falls back to its
  // screen region). Undocking a view that is already undocked gives its window again.
  HWND Undock(int32_t instanceId);
  // Back into the editor window; false when the view was not undocked.
  bool Redock(int32_t instanceId);
  std::vector<int32_t> Undocked() const;

  // The view an editor window type names ("UnityEditor.SceneView"); the game view for others.
  ViewKind ViewOfType(const std::string& type) const;
  // The size of a view's client area as the editor shows it.
  Box ClientOf(ViewKind view) const;

  // Everything posted to the editor's windows or given to SendInput since the last call.
  std::vector<LandedInput> TakeInput();

  void Paint(const SceneState& state);

 private:
  enum class Placement {
    Floating,  // a window of its own from the start
    Docked,    // in the editor window until undocked
    Fixed,     // in the editor window for good
  };
  struct View {
    int32_t instanceId;
    const char* title;
    const char* type;
    const char* viewType;
    ViewKind kind;
    Placement placement;
    // Its own window: always when floating, while undocked when docked.
    HWND window = nullptr;
    Box rect;  // screen rectangle of its client area
  };
  struct Surface {
    HWND window;
    ViewKind view;
    Box client;  // screen coordinates
  };

  std::vector<Surface> Surfaces() const;  // topmost first
  void TakePosted(const Surface& surface, std::vector<LandedInput>& landed);
  void TakeSent(const std::vector<Surface>& surfaces, std::vector<LandedInput>& landed);

  HWND editorWindow = nullptr;
  std::vector<View> views;
  // Where keys and wheel turns without a position go: the window last pointed at.
  HWND focusWindow = nullptr;
};

}  // namespace demo_host
