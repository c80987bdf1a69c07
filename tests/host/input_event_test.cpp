// The host's reading of input events from each road they take to the editor: the page's JSON of
// the off-screen queue, messages posted to a window, and records given to SendInput.
#include "input_event.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "winapi/window_types.h"

namespace demo_host {
namespace {

struct Expected {
  std::string type;
  bool positioned;
  int x, y, button, keyCode, wheel;
};

void ExpectEvent(const std::optional<InputEvent>& event, const std::optional<Expected>& expected,
                 const std::string& what) {
  ASSERT_EQ(event.has_value(), expected.has_value()) << what;
  if (!event) return;
  EXPECT_EQ(event->type, expected->type) << what;
  EXPECT_EQ(event->positioned, expected->positioned) << what;
  EXPECT_EQ(event->x, expected->x) << what;
  EXPECT_EQ(event->y, expected->y) << what;
  EXPECT_EQ(event->button, expected->button) << what;
  EXPECT_EQ(event->keyCode, expected->keyCode) << what;
  EXPECT_EQ(event->wheel, expected->wheel) << what;
}

TEST(InputEvent, FromThePagesJson) {
  const struct {
    const char* json;
    std::optional<Expected> expected;
  } cases[] = {
      {R"({"type":"mousedown","x":10.9,"y":-1.5,"button":2})",
       Expected{"mousedown", true, 10, -1, 2, 0, 0}},
      {R"({"type":"mousemove","x":640,"y":360})", Expected{"mousemove", true, 640, 360, 0, 0, 0}},
      // Scrolling towards the user (deltaY above 0) turns the wheel back, as the platform counts it.
      {R"({"type":"wheel","x":5,"y":6,"deltaY":100})", Expected{"wheel", true, 5, 6, 0, 0, -100}},
      {R"({"type":"keydown","keyCode":65})", Expected{"keydown", false, 0, 0, 0, 65, 0}},
      // A member that is not a number counts as absent.
      {R"({"type":"mouseup","x":7,"y":"7"})", Expected{"mouseup", true, 7, 0, 0, 0, 0}},
      {R"({"type":"heartbeat","t":123})", std::nullopt},
      {R"({"type":"MouseDown","x":1,"y":2})", std::nullopt},
      {R"({"x":1,"y":2})", std::nullopt},
      {R"(["mousedown"])", std::nullopt},
      {"not json", std::nullopt},
  };
  for (const auto& one : cases) ExpectEvent(EventFromJson(one.json), one.expected, one.json);
}

TEST(InputEvent, FromPostedMessages) {
  const struct {
    WinSimMessage message;
    std::optional<Expected> expected;
  } cases[] = {
      {{WM_LBUTTONDOWN, 0, MAKELPARAM(120, 80)}, Expected{"mousedown", true, 120, 80, 0, 0, 0}},
      {{WM_RBUTTONUP, 0, MAKELPARAM(3, 4)}, Expected{"mouseup", true, 3, 4, 2, 0, 0}},
      // Client coordinates left of or above the window come as 16-bit negative numbers.
      {{WM_MOUSEMOVE, 0, MAKELPARAM(-2, -3)}, Expected{"mousemove", true, -2, -3, 0, 0, 0}},
      {{WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<WORD>(-120)) << 16, 0},
       Expected{"wheel", false, 0, 0, 0, 0, -120}},
      {{WM_KEYUP, 65, 0}, Expected{"keyup", false, 0, 0, 0, 65, 0}},
      {{0x000F /* WM_PAINT */, 0, 0}, std::nullopt},
  };
  for (const auto& one : cases)
    ExpectEvent(EventFromMessage(one.message), one.expected, std::to_string(one.message.message));
}

INPUT Mouse(LONG dx, LONG dy, DWORD data, DWORD flags) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = dx;
  input.mi.dy = dy;
  input.mi.mouseData = data;
  input.mi.dwFlags = flags;
  return input;
}

INPUT Keyboard(WORD key, DWORD flags) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.dwFlags = flags;
  return input;
}

// On a 1920 x 1080 screen, absolute values land at value x size / 65536, rounded down.
TEST(InputEvent, FromSentInput) {
  const struct {
    INPUT input;
    std::optional<Expected> expected;
  } cases[] = {
      {Mouse(34851, 3035, 0, MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTDOWN),
       Expected{"mousedown", true, 1021, 50, 0, 0, 0}},
      {Mouse(65535, 65535, 0, MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_RIGHTUP),
       Expected{"mouseup", true, 1919, 1079, 2, 0, 0}},
      {Mouse(0, 0, 0, MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE),
       Expected{"mousemove", true, 0, 0, 0, 0, 0}},
      {Mouse(0, 0, static_cast<DWORD>(-100), MOUSEEVENTF_WHEEL),
       Expected{"wheel", false, 0, 0, 0, 0, -100}},
      {Keyboard(65, 0), Expected{"keydown", false, 0, 0, 0, 65, 0}},
      {Keyboard(65, KEYEVENTF_KEYUP), Expected{"keyup", false, 0, 0, 0, 65, 0}},
  };
  for (const auto& one : cases)
    ExpectEvent(EventFromSentInput(one.input, 1920, 1080), one.expected,
                one.expected ? one.expected->type : "none");
}

}  // namespace
}  // namespace demo_host
