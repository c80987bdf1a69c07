// Enumeration of the operating system's windows on the test desktop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_desktop.h"
#include "window_enumeration.h"
#include "winapi/process.h"

namespace vistrel {
namespace {

constexpr DWORD kForeignPid = 4242;

const WindowInfo* Find(const std::vector<WindowInfo>& windows, HWND window) {
  for (const WindowInfo& info : windows) {
    if (info.id == static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window))) return &info;
  }
  return nullptr;
}

// The visible windows of at least 50 x 50 (frame included; the test windows have none), filtered by process, each with its
// owner's executable name and its whole window rectangle.
TEST(WindowEnumeration, ListsVisibleWindowsOfFiftyByFiftyByProcess) {
  auto desktop = test_support::MakeTestDesktop();
  HWND fifty = desktop->MakeWindow("fifty", RECT{10, 20, 60, 70}, 0);
  HWND narrow = desktop->MakeWindow("narrow", RECT{10, 20, 59, 70}, 0);
  HWND foreign = desktop->MakeForeignWindow(kForeignPid, "C:\\Program Files\\Editor\\Unity.exe",
                                            "foreign", RECT{0, 0, 300, 200}, 0);
  RECT fiftyRect{};
  GetWindowRect(fifty, &fiftyRect);

  const DWORD own = GetCurrentProcessId();
  std::vector<WindowInfo> all = EnumerateWindows(0);
  const WindowInfo* listed = Find(all, fifty);
  ASSERT_NE(listed, nullptr);
  EXPECT_EQ(listed->pid, own);
  EXPECT_EQ(listed->title, "fifty");
  EXPECT_EQ(listed->x, fiftyRect.left);
  EXPECT_EQ(listed->y, fiftyRect.top);
  EXPECT_EQ(listed->w, fiftyRect.right - fiftyRect.left);
  EXPECT_EQ(listed->h, fiftyRect.bottom - fiftyRect.top);
  EXPECT_FALSE(listed->owner.empty());
  EXPECT_EQ(listed->owner.find('\\'), std::string::npos);
  EXPECT_EQ(Find(all, narrow), nullptr);

  std::vector<WindowInfo> ours = EnumerateWindows(own);
  EXPECT_NE(Find(ours, fifty), nullptr);
  EXPECT_EQ(Find(ours, foreign), nullptr);
  if (foreign) {
    ASSERT_NE(Find(all, foreign), nullptr);
    EXPECT_EQ(Find(all, foreign)->owner, "Unity.exe");
    std::vector<WindowInfo> theirs = EnumerateWindows(kForeignPid);
    ASSERT_EQ(theirs.size(), 1u);
    EXPECT_EQ(theirs[0].title, "foreign");
  }
  // A negative filter, taken as signed, keeps every process's windows. (Under Wine the desktop is
  // shared with the tests running beside this one, so the lists are compared by these windows.)
  std::vector<WindowInfo> unfiltered = EnumerateWindows(0xFFFFFFFFu);
  EXPECT_NE(Find(unfiltered, fifty), nullptr);
  if (foreign) {
    EXPECT_NE(Find(unfiltered, foreign), nullptr);
  }
}

}  // namespace
}  // namespace vistrel
