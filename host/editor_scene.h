// The editor that the host pretends to be, drawn in software: the whole editor window, or one of
// its views alone (an undocked view's window, an off-screen render). Moving content, the time, and
// a mark where the last input event landed show that frames are live and input arrives.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "canvas.h"

namespace demo_host {

enum class ViewKind { Editor, Scene, Game, Inspector };

// Where an input event landed: a point on a surface of the given size showing the given view.
struct InputMark {
  ViewKind view = ViewKind::Editor;
  int x = 0, y = 0;
  int width = 1, height = 1;
};

struct SceneState {
  int64_t tick = 0;
  std::string clock;                // the wall-clock time, HH:MM:SS
  int zoom = 0;                     // wheel steps in the scene view
  std::optional<InputMark> mark;    // the last mouse event
  std::deque<std::string> console;  // the newest last
};

// The panels of the editor window's client area of that size.
struct EditorLayout {
  Box toolbar, hierarchy, scene, inspector, console, status;
};
EditorLayout LayoutEditor(int width, int height);

void RenderView(ViewKind view, const SceneState& state, Canvas& canvas);

}  // namespace demo_host
