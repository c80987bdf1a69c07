// Editor-busy proxy windows, on whichever desktop ProxyDesktop gives: a window of the editor that
// stops answering gets an invisible proxy over it that eats clicks, and loses it again.
#include <chrono>
#include <optional>
#include <thread>

#include "cordane_harness.h"
#include "proxy_desktop.h"
#include "winapi/regions.h"
#include "winapi/threads.h"

// Found by argument lookup from the assertions: RECT lives in the global namespace.
static bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

static std::ostream& operator<<(std::ostream& os, const RECT& r) {
  return os << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}

namespace cordane_test {
namespace {

constexpr wchar_t kProxyClass[] = L"PellixEditorBusyProxyWindow";
// A window is busy after 2 s of unanswered probes; nothing may show before this much has passed.
constexpr auto kNotYetBusy = std::chrono::milliseconds(1900);
// Long enough for the 2 s and a few passes, slow machines included.
constexpr auto kBusyWait = std::chrono::seconds(10);

std::vector<HWND> ProxyWindows() {
  std::vector<HWND> proxies;
  EnumWindows(
      [](HWND window, LPARAM param) -> BOOL {
        wchar_t name[64] = {};
        DWORD processId = 0;
        GetWindowThreadProcessId(window, &processId);
        if (processId == GetCurrentProcessId() && GetClassNameW(window, name, 64) > 0 &&
            std::wstring(name) == kProxyClass) {
          reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&proxies));
  return proxies;
}

// The proxy window made for target (it keeps its target as user data), or null.
HWND ProxyOf(HWND target) {
  for (HWND proxy : ProxyWindows()) {
    if (reinterpret_cast<HWND>(GetWindowLongPtrW(proxy, GWLP_USERDATA)) == target) return proxy;
  }
  return nullptr;
}

HWND VisibleProxyOf(HWND target) {
  HWND proxy = ProxyOf(target);
  return proxy && IsWindowVisible(proxy) ? proxy : nullptr;
}

RECT RectOf(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect;
}

POINT CentreOf(const RECT& rect) {
  return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// Asserts that target shows no proxy for the whole of the wait.
void ExpectNoProxyFor(HWND target, std::chrono::steady_clock::time_point until) {
  while (std::chrono::steady_clock::now() < until) {
    ASSERT_EQ(VisibleProxyOf(target), nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

class BusyProxyTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_GT(api->CDT_StartBridge(0, 0, nullptr, nullptr, 0, 0), 0); }
  void TearDown() override {
    if (api) api->CDT_Stop();
  }

  HWND HungWindow(const WindowSpec& spec = {}) {
    HWND window = desktop->MakeWindow(spec);
    desktop->SetAnswering(window, false);
    return window;
  }

  // A busy editor window with its proxy shown.
  HWND BusyWindow(HWND* proxy, const WindowSpec& spec = {}) {
    HWND target = HungWindow(spec);
    EXPECT_TRUE(WaitUntil([&] { return VisibleProxyOf(target) != nullptr; }, kBusyWait));
    *proxy = ProxyOf(target);
    return target;
  }

  // Waits until the proxy thread has probed an answering editor window count more times: that
  // many passes have run.
  void WaitPasses(HWND pacer, int count) {
    const int before = desktop->SentCount(pacer);
    ASSERT_TRUE(WaitUntil([&] { return desktop->SentCount(pacer) >= before + count; }));
  }

  std::unique_ptr<ProxyDesktop> desktop = ProxyDesktop::Create();
  std::optional<CordaneApi> api{std::in_place};
};

TEST_F(BusyProxyTest, WindowUnansweringTwoSecondsGetsProxyOverItsFrameUntilItAnswers) {
  const auto start = std::chrono::steady_clock::now();
  HWND target = HungWindow();
  ExpectNoProxyFor(target, start + kNotYetBusy);
  ASSERT_TRUE(WaitUntil([&] { return VisibleProxyOf(target) != nullptr; }, kBusyWait));
  HWND proxy = ProxyOf(target);
  EXPECT_EQ(RectOf(proxy), desktop->FrameBounds(target));
  EXPECT_EQ(GetWindowLongPtrW(proxy, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, WS_EX_TOOLWINDOW);

  desktop->SetAnswering(target, true);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(proxy); }));
  EXPECT_TRUE(IsWindow(proxy)) << "an answering window keeps its hidden proxy";
}

struct ExcludedCase {
  const char* name;
  WindowSpec spec;
  bool cloak;
  bool getsProxy;
};

class ExcludedWindowTest : public BusyProxyTest,
                           public ::testing::WithParamInterface<ExcludedCase> {};

// Beside a busy window that does get its proxy, the window of the case is watched for a few
// passes more.
TEST_P(ExcludedWindowTest, GetsProxyOnlyAsAMainEditorWindow) {
  const ExcludedCase& c = GetParam();
  HWND pacer = desktop->MakeWindow(WindowSpec{.rect = {0, 0, 100, 100}});
  WindowSpec spec = c.spec;
  if (spec.owner) spec.owner = pacer;
  HWND window = HungWindow(spec);
  if (c.cloak && !desktop->Cloak(window)) GTEST_SKIP() << "windows cannot be cloaked here";
  HWND control = HungWindow(WindowSpec{.rect = {20, 500, 300, 700}});
  ASSERT_TRUE(WaitUntil([&] { return VisibleProxyOf(control) != nullptr; }, kBusyWait));
  WaitPasses(pacer, 3);
  EXPECT_EQ(VisibleProxyOf(window) != nullptr, c.getsProxy);
}

const HWND kOwned = reinterpret_cast<HWND>(1);  // replaced by a window of the test

INSTANTIATE_TEST_SUITE_P(
    Cases, ExcludedWindowTest,
    ::testing::Values(
        ExcludedCase{"Minimised", {.minimised = true}, false, false},
        ExcludedCase{"Cloaked", {}, true, false},
        ExcludedCase{"Owned", {.owner = kOwned}, false, false},
        ExcludedCase{"Disabled", {.disabled = true}, false, false},
        ExcludedCase{"FullyTransparent", {.exStyle = WS_EX_LAYERED, .alpha = 0}, false, false},
        ExcludedCase{"Translucent", {.exStyle = WS_EX_LAYERED, .alpha = 1}, false, true},
        ExcludedCase{"Popup", {.style = WS_POPUP}, false, false},
        ExcludedCase{"ToolWindow", {.exStyle = WS_EX_TOOLWINDOW}, false, false},
        ExcludedCase{"OtherClass", {.className = "OtherEditorClass"}, false, false},
        ExcludedCase{"ClassInOtherCase", {.className = "unitycontainerwndclass"}, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct HidingCase {
  const char* name;
  bool dialog;  // otherwise the feature is switched off
};

class HidingTest : public BusyProxyTest, public ::testing::WithParamInterface<HidingCase> {};

// Hiding resets the busy time: the proxy comes back only after a fresh 2 s.
TEST_P(HidingTest, HidesEveryProxyAndNeedsFreshTwoSecondsAfter) {
  HWND proxy = nullptr;
  HWND target = BusyWindow(&proxy);
  ASSERT_NE(proxy, nullptr);
  HWND dialog = nullptr;
  if (GetParam().dialog) {
    dialog = desktop->MakeWindow(WindowSpec{.rect = {50, 50, 350, 250}, .className = "#32770"});
  } else {
    api->CDT_SetEditorBusyProxyEnabled(0);
  }
  ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(proxy); }));

  if (dialog) {
    desktop->DestroyWindow(dialog);
  } else {
    api->CDT_SetEditorBusyProxyEnabled(1);
  }
  ExpectNoProxyFor(target, std::chrono::steady_clock::now() + kNotYetBusy);
  EXPECT_TRUE(WaitUntil([&] { return VisibleProxyOf(target) == proxy; }, kBusyWait));
}

INSTANTIATE_TEST_SUITE_P(Cases, HidingTest,
                         ::testing::Values(HidingCase{"Dialog", true},
                                           HidingCase{"SwitchedOff", false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PlacementCase {
  const char* name;
  bool windowAbove;
  DWORD aboveExStyle;
};

class PlacementTest : public BusyProxyTest, public ::testing::WithParamInterface<PlacementCase> {};

// The proxy sits directly above its target and below whatever else is above the target.
TEST_P(PlacementTest, ProxyLiesDirectlyAboveItsTarget) {
  HWND pacer = desktop->MakeWindow(WindowSpec{.rect = {0, 0, 100, 100}});
  HWND proxy = nullptr;
  HWND target = BusyWindow(&proxy);
  ASSERT_NE(proxy, nullptr);
  HWND above = nullptr;
  if (GetParam().windowAbove) {
    above = desktop->MakeWindow(WindowSpec{.rect = {300, 200, 500, 400},
                                           .className = "OtherEditorClass",
                                           .exStyle = GetParam().aboveExStyle});
  }
  // A later pass places the proxy again, after the new window came on top.
  WaitPasses(pacer, 2);
  EXPECT_EQ(GetWindow(target, GW_HWNDPREV), proxy);
  if (above) {
    bool aboveIsHigher = false;
    for (HWND w = GetWindow(proxy, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV)) {
      aboveIsHigher |= w == above;
    }
    EXPECT_TRUE(aboveIsHigher);
  }
  EXPECT_EQ(GetWindowLongPtrW(proxy, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlacementTest,
    ::testing::Values(PlacementCase{"AtTop", false, 0}, PlacementCase{"BelowOtherWindow", true, 0},
                      PlacementCase{"BelowTopmostWindow", true, WS_EX_TOPMOST}),
    [](const auto& info) { return std::string(info.param.name); });

// An L-shaped window: the left half, and the top half of the right half.
TEST_F(BusyProxyTest, WindowRegionShapesProxyAndClicksOutsideItPassThrough) {
  HWND backdrop =
      desktop->MakeWindow(WindowSpec{.rect = {100, 100, 1100, 800}, .className = "BackdropClass"});
  HWND proxy = nullptr;
  HWND target = BusyWindow(&proxy, WindowSpec{.region = {{0, 0, 400, 600}, {400, 0, 800, 300}}});
  ASSERT_NE(proxy, nullptr);
  const RECT window = RectOf(target);
  const RECT bounds = desktop->FrameBounds(target);
  EXPECT_EQ(RectOf(proxy), bounds);

  HRGN shape = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(proxy, shape), ERROR);
  // Screen points, checked in the proxy's coordinates.
  auto inShape = [&](POINT p) { return PtInRegion(shape, p.x - bounds.left, p.y - bounds.top); };
  const POINT leftHalf{window.left + 100, window.top + 500};
  const POINT topRight{window.left + 600, window.top + 100};
  const POINT bottomRight{window.left + 600, window.top + 500};
  EXPECT_TRUE(inShape(leftHalf));
  EXPECT_TRUE(inShape(topRight));
  EXPECT_FALSE(inShape(bottomRight));
  DeleteObject(shape);

  desktop->Click(bottomRight);
  EXPECT_TRUE(WaitUntil([&] { return desktop->TakeClicks(backdrop).size() == 1; }));
  desktop->Click(topRight);
  EXPECT_TRUE(IsWindowVisible(proxy));
  desktop->SetAnswering(target, true);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(proxy); }));
  EXPECT_TRUE(desktop->TakeClicks(target).empty()) << "the proxy ate the click on the shape";
  EXPECT_TRUE(desktop->TakeClicks(backdrop).empty());
}

struct ClickCase {
  const char* name;
  enum Change { None, Dialog, Moved, Resized, SwitchedOff } change;
  bool activates;
};

class ClickTest : public BusyProxyTest, public ::testing::WithParamInterface<ClickCase> {};

// A click on a proxy never reaches the busy window; it activates the proxy only while the proxy
// still lies exactly over a candidate and no dialog is open, and otherwise hides it.
TEST_P(ClickTest, ClickOnProxyIsEatenAndActivatesOnlyWhileCurrent) {
  const ClickCase& c = GetParam();
  HWND proxy = nullptr;
  HWND target = BusyWindow(&proxy);
  ASSERT_NE(proxy, nullptr);
  const POINT point = CentreOf(RectOf(proxy));
  if (c.change != ClickCase::None) {
    // The change must come between two passes, or the next pass lays the proxy anew first.
    if (!desktop->WaitForPause(GetWindowThreadProcessId(proxy, nullptr))) {
      GTEST_SKIP() << "the proxy thread's passes cannot be seen here";
    }
    RECT moved = RectOf(target);
    switch (c.change) {
      case ClickCase::Dialog:
        desktop->MakeWindow(WindowSpec{.rect = {0, 0, 100, 100}, .className = "#32770"});
        break;
      case ClickCase::Moved:
        moved = RECT{moved.left + 20, moved.top + 10, moved.right + 20, moved.bottom + 10};
        desktop->MoveWindow(target, moved);
        break;
      case ClickCase::Resized:
        moved.right -= 30;
        desktop->MoveWindow(target, moved);
        break;
      case ClickCase::SwitchedOff:
        api->CDT_SetEditorBusyProxyEnabled(0);
        break;
      case ClickCase::None:
        break;
    }
  }
  desktop->Click(point);
  EXPECT_EQ(IsWindowVisible(proxy) != FALSE, c.activates);
  if (c.activates) {
    EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == proxy; }));
  }
  desktop->SetAnswering(target, true);
  EXPECT_TRUE(desktop->TakeClicks(target).empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ClickTest,
                         ::testing::Values(ClickCase{"Unchanged", ClickCase::None, true},
                                           ClickCase{"DialogOpened", ClickCase::Dialog, false},
                                           ClickCase{"TargetMoved", ClickCase::Moved, false},
                                           ClickCase{"TargetResized", ClickCase::Resized, false},
                                           ClickCase{"SwitchedOff", ClickCase::SwitchedOff, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BusyProxyTest, ClosingProxyOnlyHidesIt) {
  HWND proxy = nullptr;
  BusyWindow(&proxy);
  ASSERT_NE(proxy, nullptr);
  const bool betweenPasses = desktop->WaitForPause(GetWindowThreadProcessId(proxy, nullptr));
  SendMessageW(proxy, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(proxy));
  if (betweenPasses) {
    EXPECT_FALSE(IsWindowVisible(proxy));
  }
  // The target is still busy: the next pass shows the same proxy again.
  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(proxy); }));
}

TEST_F(BusyProxyTest, WindowThatGoesAwayLosesItsProxy) {
  HWND proxy = nullptr;
  HWND target = BusyWindow(&proxy);
  ASSERT_NE(proxy, nullptr);
  desktop->DestroyWindow(target);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(proxy); }));
}

TEST_F(BusyProxyTest, StopEndsProxyThreadAndNextStartBringsItBack) {
  HWND proxy = nullptr;
  HWND target = BusyWindow(&proxy);
  ASSERT_NE(proxy, nullptr);
  api->CDT_Stop();
  EXPECT_FALSE(IsWindow(proxy));
  EXPECT_TRUE(ProxyWindows().empty());
  const int regions = desktop->LiveRegions();
  if (regions >= 0) {
    EXPECT_EQ(regions, 0) << "every region was deleted or given to a window";
  }

  ASSERT_GT(api->CDT_StartBridge(0, 0, nullptr, nullptr, 0, 0), 0);
  EXPECT_TRUE(WaitUntil([&] { return VisibleProxyOf(target) != nullptr; }, kBusyWait));
}

// Each unanswered probe takes 50 ms: a pass over many busy windows is long, and Stop does not wait
// for it to end.
TEST_F(BusyProxyTest, StopEndsThreadWithoutWaitingOutThePass) {
  // Switched off, passes probe nothing: every window is probed from the same pass on.
  api->CDT_SetEditorBusyProxyEnabled(0);
  std::vector<HWND> windows;  // made bottom first; the pass probes the top first
  for (int i = 0; i < 30; ++i) windows.push_back(HungWindow());
  if (desktop->SentCount(windows.back()) < 0) GTEST_SKIP() << "probes cannot be counted here";
  api->CDT_SetEditorBusyProxyEnabled(1);
  ASSERT_TRUE(WaitUntil([&] { return desktop->SentCount(windows.back()) >= 2; }));
  api->CDT_Stop();
  EXPECT_LT(desktop->SentCount(windows.front()), desktop->SentCount(windows.back()));
}

TEST_F(BusyProxyTest, QuitMessageEndsProxyThread) {
  HWND proxy = nullptr;
  BusyWindow(&proxy);
  ASSERT_NE(proxy, nullptr);
  PostMessageW(proxy, WM_QUIT, 0, 0);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(proxy); }));
}

// The managed side is meant to stop the server first; unloaded while the proxy thread runs, the
// library still ends that thread before its code goes away.
TEST_F(BusyProxyTest, UnloadingWhileRunningEndsProxyThread) {
#ifdef _WIN32
  // FreeLibrary runs the library's destructors under the loader lock, where no thread can end:
  // joining the proxy thread there (or the server's own threads) never returns.
  GTEST_SKIP() << "no thread can be joined while the library unloads on Windows";
#endif
  HWND proxy = nullptr;
  HWND target = BusyWindow(&proxy);
  ASSERT_NE(proxy, nullptr);
  api.reset();
  EXPECT_FALSE(IsWindow(proxy));
  desktop->SetAnswering(target, true);
  desktop->Click(CentreOf(RectOf(target)));
  EXPECT_TRUE(WaitUntil([&] { return desktop->TakeClicks(target).size() == 1; }));
}

}  // namespace cordane_test
