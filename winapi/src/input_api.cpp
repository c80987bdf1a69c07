// SendInput on the simulated desktop: every record is kept for the test, and mouse moves move the
// cursor over the primary screen.
#include <algorithm>
#include <deque>
#include <mutex>

#include "desktop.h"
#include "winapi/sim/input.h"

namespace {

constexpr size_t kKeptRecords = 10000;

// One mutex guards both the records and the cursor. SendInput holds it while Move takes the
// desktop's lock, so code holding the desktop's lock must not wait for this one.
struct SentInput {
  std::mutex mutex;
  std::deque<INPUT> records;
  POINT cursor{0, 0};
};

SentInput& Sent() {
  static SentInput sent;
  return sent;
}

// Absolute coordinates are 0..65535 over the screen: pixel = value x size / 65536, as Windows maps
// them.
LONG ToPixel(LONG normalised, int size) {
  // At width 1920, 32768 gives 960 and 65535 gives 1919. The 64-bit product leaves room for values
  // outside the range, which Move then clamps.
  return static_cast<LONG>((int64_t{normalised} * size) >> 16);
}

void Move(POINT& cursor, const MOUSEINPUT& mouse) {
  int width = 0;
  int height = 0;
  {
    winapi_impl::Desktop& desktop = winapi_impl::Desktop::Instance();
    auto lock = desktop.Lock();
    width = desktop.screenWidth;
    height = desktop.screenHeight;
  }
  if (mouse.dwFlags & MOUSEEVENTF_ABSOLUTE) {
    cursor = POINT{ToPixel(mouse.dx, width), ToPixel(mouse.dy, height)};
  } else {
    cursor = POINT{cursor.x + mouse.dx, cursor.y + mouse.dy};
  }
  // The inner max keeps the upper bound from falling below 0 on an empty screen, as std::clamp
  // requires ordered bounds.
  cursor.x = std::clamp<LONG>(cursor.x, 0, std::max(width - 1, 0));
  cursor.y = std::clamp<LONG>(cursor.y, 0, std::max(height - 1, 0));
}

}  // namespace

UINT SendInput(UINT count, LPINPUT inputs, int size) {
  if (!inputs || size != static_cast<int>(sizeof(INPUT))) {
    return winapi_impl::Fail(ERROR_INVALID_PARAMETER, UINT{0});
  }
  SentInput& sent = Sent();
  std::lock_guard lock(sent.mutex);
  for (UINT i = 0; i < count; ++i) {
    const INPUT& input = inputs[i];
    if (input.type == INPUT_MOUSE && (input.mi.dwFlags & MOUSEEVENTF_MOVE)) {
      Move(sent.cursor, input.mi);
    }
    // The oldest record makes way once the limit is reached, so the newest 10000 remain.
    if (sent.records.size() == kKeptRecords) sent.records.pop_front();
    sent.records.push_back(input);
  }
  return count;
}

BOOL GetCursorPos(LPPOINT point) {
  if (!point) return winapi_impl::Fail(ERROR_INVALID_PARAMETER, FALSE);
  SentInput& sent = Sent();
  std::lock_guard lock(sent.mutex);
  *point = sent.cursor;
  return TRUE;
}

// Hands out the oldest records first and removes them, so repeated calls with a small buffer walk
// through the whole queue. The cursor is not affected.
int WinSim_TakeSentInput(INPUT* inputs, int capacity) {
  if (!inputs || capacity <= 0) return 0;
  SentInput& sent = Sent();
  std::lock_guard lock(sent.mutex);
  int taken = static_cast<int>(std::min(sent.records.size(), static_cast<size_t>(capacity)));
  std::copy_n(sent.records.begin(), taken, inputs);
  sent.records.erase(sent.records.begin(), sent.records.begin() + taken);
  return taken;
}
