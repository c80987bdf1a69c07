#include "editor_scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

namespace demo_host {
namespace {

constexpr Colour Toolbar = 0x2B2B2B, Panel = 0x383838, Header = 0x454545, TextColour = 0xD8D8D8;
constexpr Colour Dim = 0x9A9A9A, Accent = 0x3A79D8, Grid = 0x4A4A4A, MarkColour = 0xFFD21F;

int TextScale(const Box& box) { return std::clamp(std::min(box.w, box.h) / 260, 1, 4); }

// The panel's title strip; returns the area below it.
Box PanelWithHeader(Canvas& canvas, const Box& box, const char* title, int scale) {
  const int headerHeight = 10 * scale + 4;
  canvas.Fill(box, Panel);
  canvas.Fill({box.x, box.y, box.w, headerHeight}, Header);
  canvas.Fill({box.x, box.y, Canvas::TextWidth(title, scale) + 12, headerHeight}, Panel);
  canvas.Text(box.x + 6, box.y + 3, title, TextColour, scale);
  return {box.x, box.y + headerHeight, box.w, box.h - headerHeight};
}

// A wireframe cube turning about two axes over a grid whose spacing follows the wheel.
void DrawScene(Canvas& canvas, const Box& panel, const SceneState& state) {
  const int scale = TextScale(panel);
  const Box area = PanelWithHeader(canvas, panel, "Scene", scale);
  canvas.SetClip(area);
  canvas.Fill(area, 0x303236);
  const int spacing = std::clamp(24 + state.zoom * 3, 8, 120);
  const int offset = static_cast<int>(state.tick % spacing);
  for (int x = area.x - spacing + offset; x < area.x + area.w; x += spacing)
    canvas.Line(x, area.y, x, area.y + area.h, Grid);
  for (int y = area.y; y < area.y + area.h; y += spacing)
    canvas.Line(area.x, y, area.x + area.w, y, Grid);

  const double yaw = static_cast<double>(state.tick) * 0.035,
               pitch = 0.45 + 0.2 * std::sin(yaw / 3);
  const double size = std::min(area.w, area.h) * std::clamp(1.6 + state.zoom * 0.1, 0.4, 4.0);
  const int cx = area.x + area.w / 2, cy = area.y + area.h / 2;
  std::array<std::array<int, 2>, 8> points{};
  for (int i = 0; i < 8; ++i) {
    const double x = (i & 1) ? 1 : -1, y = (i & 2) ? 1 : -1, z = (i & 4) ? 1 : -1;
    const double x1 = x * std::cos(yaw) - z * std::sin(yaw),
                 z1 = x * std::sin(yaw) + z * std::cos(yaw);
    const double y1 = y * std::cos(pitch) - z1 * std::sin(pitch);
    const double z2 = y * std::sin(pitch) + z1 * std::cos(pitch);
    const double depth = size / (z2 + 5.0) * 0.6;
    points[i] = {cx + static_cast<int>(x1 * depth), cy + static_cast<int>(y1 * depth)};
  }
  for (int i = 0; i < 8; ++i) {
    for (int bit : {1, 2, 4}) {
      if (!(i & bit))
        canvas.Line(points[i][0], points[i][1], points[i | bit][0], points[i | bit][1], 0x6FC3FF);
    }
  }
  canvas.Text(area.x + 6, area.y + 6, "Persp", Dim, scale);
  canvas.Text(area.x + area.w - Canvas::TextWidth(state.clock, scale) - 6, area.y + 6, state.clock,
              TextColour, scale);
  canvas.ClearClip();
}

// A ball bouncing over the ground under a sky that shades towards the horizon.
void DrawGame(Canvas& canvas, const Box& panel, const SceneState& state) {
  const int scale = TextScale(panel);
  const Box area = PanelWithHeader(canvas, panel, "Game", scale);
  canvas.SetClip(area);
  const int ground = area.y + area.h * 3 / 4;
  for (int y = area.y; y < ground; ++y) {
    const int shade = (y - area.y) * 80 / std::max(1, ground - area.y);
    canvas.Fill({area.x, y, area.w, 1},
                static_cast<Colour>((60 + shade) << 16 | (120 + shade) << 8 | 200));
  }
  canvas.Fill({area.x, ground, area.w, area.y + area.h - ground}, 0x3E7A3A);
  const double t = static_cast<double>(state.tick) / 30.0;
  const int radius = std::max(4, std::min(area.w, area.h) / 14);
  const int bx =
      area.x + area.w / 2 + static_cast<int>(std::sin(t * 0.9) * (area.w / 2 - radius * 2));
  const int by = ground - radius - static_cast<int>(std::fabs(std::sin(t * 2.4)) * area.h / 2);
  canvas.Disc(bx, by, radius, 0xF05A28);
  const std::string score = "Score " + std::to_string(state.tick / 30);
  canvas.Text(area.x + 6, area.y + 6, score, 0xFFFFFF, scale);
  canvas.Text(area.x + area.w - Canvas::TextWidth(state.clock, scale) - 6, area.y + 6, state.clock,
              0xFFFFFF, scale);
  canvas.ClearClip();
}

std::string Fixed(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

void DrawInspector(Canvas& canvas, const Box& panel, const SceneState& state) {
  const int scale = TextScale(panel);
  const Box area = PanelWithHeader(canvas, panel, "Inspector", scale);
  canvas.SetClip(area);
  const double yaw = std::fmod(static_cast<double>(state.tick) * 0.035 * 57.2958, 360.0);
  const std::string rows[] = {"Cube",
                              "Transform",
                              "Position  0.00  0.50  0.00",
                              "Rotation  27.00 " + Fixed(yaw) + " 0.00",
                              "Scale     1.00  1.00  1.00",
                              "Mesh Renderer",
                              "Frame " + std::to_string(state.tick)};
  int y = area.y + 8;
  for (const std::string& row : rows) {
    canvas.Text(area.x + 8, y, row,
                row == rows[0] || row == rows[1] || row == rows[5] ? TextColour : Dim, scale);
    y += 12 * scale;
  }
  canvas.ClearClip();
}

void DrawHierarchy(Canvas& canvas, const Box& panel) {
  const Box area = PanelWithHeader(canvas, panel, "Hierarchy", 1);
  canvas.SetClip(area);
  int y = area.y + 8;
  for (const char* name : {"Main Camera", "Directional Light", "Cube", "Ground", "Ball"}) {
    if (std::string(name) == "Cube") canvas.Fill({area.x, y - 3, area.w, 13}, Accent);
    canvas.Text(area.x + 12, y, name, TextColour);
    y += 16;
  }
  canvas.ClearClip();
}

void DrawConsole(Canvas& canvas, const Box& panel, const SceneState& state) {
  const Box area = PanelWithHeader(canvas, panel, "Console", 1);
  canvas.SetClip(area);
  const int rows = std::max(0, (area.h - 8) / 12);
  const size_t first =
      state.console.size() > static_cast<size_t>(rows) ? state.console.size() - rows : 0;
  int y = area.y + 6;
  for (size_t i = first; i < state.console.size(); ++i, y += 12)
    canvas.Text(area.x + 8, y, state.console[i], TextColour);
  canvas.ClearClip();
}

void DrawEditor(Canvas& canvas, const SceneState& state) {
  const EditorLayout layout = LayoutEditor(canvas.Width(), canvas.Height());
  canvas.Fill(layout.toolbar, Toolbar);
  canvas.Text(layout.toolbar.x + 8, layout.toolbar.y + 10, "Demo Project - Main - Editor",
              TextColour);
  const int middle = layout.toolbar.x + layout.toolbar.w / 2;
  for (int i = 0; i < 3; ++i) {
    const Box button{middle - 45 + i * 30, layout.toolbar.y + 4, 26, layout.toolbar.h - 8};
    canvas.Fill(button, i == 0 ? Accent : Header);
  }
  canvas.Text(layout.toolbar.x + layout.toolbar.w - Canvas::TextWidth(state.clock) - 8,
              layout.toolbar.y + 10, state.clock, TextColour);
  DrawHierarchy(canvas, layout.hierarchy);
  DrawScene(canvas, layout.scene, state);
  DrawInspector(canvas, layout.inspector, state);
  DrawConsole(canvas, layout.console, state);
  canvas.Fill(layout.status, Toolbar);
  canvas.Text(layout.status.x + 8, layout.status.y + 6, "Frame " + std::to_string(state.tick), Dim);
  // Thin gaps between the panels, as docked editor views have.
  for (const Box& box : {layout.hierarchy, layout.scene, layout.inspector, layout.console})
    canvas.Outline(box, Toolbar);
}

void DrawMark(Canvas& canvas, const InputMark& mark) {
  const int x =
      static_cast<int>(static_cast<int64_t>(mark.x) * canvas.Width() / std::max(1, mark.width));
  const int y =
      static_cast<int>(static_cast<int64_t>(mark.y) * canvas.Height() / std::max(1, mark.height));
  canvas.Line(x - 14, y, x + 14, y, MarkColour);
  canvas.Line(x, y - 14, x, y + 14, MarkColour);
  canvas.Circle(x, y, 9, MarkColour);
  canvas.Circle(x, y, 10, 0x000000);
}

}  // namespace

EditorLayout LayoutEditor(int width, int height) {
  EditorLayout layout;
  const int toolbar = 28, status = 20;
  const int left = width * 18 / 100, right = width * 24 / 100;
  const int bodyHeight = std::max(0, height - toolbar - status);
  const int sceneHeight = bodyHeight * 66 / 100;
  layout.toolbar = {0, 0, width, toolbar};
  layout.hierarchy = {0, toolbar, left, bodyHeight};
  layout.scene = {left, toolbar, width - left - right, sceneHeight};
  layout.console = {left, toolbar + sceneHeight, width - left - right, bodyHeight - sceneHeight};
  layout.inspector = {width - right, toolbar, right, bodyHeight};
  layout.status = {0, height - status, width, status};
  return layout;
}

void RenderView(ViewKind view, const SceneState& state, Canvas& canvas) {
  const Box whole{0, 0, canvas.Width(), canvas.Height()};
  switch (view) {
    case ViewKind::Editor:
      DrawEditor(canvas, state);
      break;
    case ViewKind::Scene:
      DrawScene(canvas, whole, state);
      break;
    case ViewKind::Game:
      DrawGame(canvas, whole, state);
      break;
    case ViewKind::Inspector:
      DrawInspector(canvas, whole, state);
      break;
  }
  if (state.mark && state.mark->view == view) DrawMark(canvas, *state.mark);
}

}  // namespace demo_host
