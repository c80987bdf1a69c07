// The merged window list through the exports and GET /windows, with libVistrel.so loaded by name.
#include <gtest/gtest.h>
#include <httplib.h>

#include <string>

#include "loaded_library.h"
#include "test_desktop.h"
#include "Vistrel.h"
#include "winapi/process.h"

namespace {

TEST(WindowListExports, ServeTheMergedList) {
  LoadedLibrary library("Vistrel");
  auto desktop = test_support::MakeTestDesktop();
  HWND window = desktop->MakeWindow("Scene - Project", RECT{10, 20, 310, 220}, 0);
  RECT rect{};
  GetWindowRect(window, &rect);

  auto update = library.Get<decltype(VSL_UpdateWindowList)>("VSL_UpdateWindowList");
  auto list = library.Get<decltype(VSL_GetWindowListJson)>("VSL_GetWindowListJson");
  library.Get<decltype(VSL_SetUnityPid)>("VSL_SetUnityPid")(
      static_cast<int32_t>(GetCurrentProcessId()));
  EXPECT_FALSE(update(nullptr));
  ASSERT_TRUE(update(
      R"([{"id":3,"title":"Scene","type":"SceneView","viewType":"scene","docked":false},)"
      R"({"id":4,"title":"Game","type":"GameView","viewType":"game","docked":true,"x":1,"y":2,"w":3,"h":4}])"));

  char path[260] = {};
  DWORD size = sizeof path;
  HANDLE self = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, GetCurrentProcessId());
  ASSERT_TRUE(QueryFullProcessImageNameA(self, 0, path, &size));
  CloseHandle(self);
  const std::string whole(path);
  const std::string owner = whole.substr(whole.rfind('\\') + 1);
  const std::string expected =
      "[{\"id\":" + std::to_string(reinterpret_cast<uintptr_t>(window)) +
      ",\"pid\":" + std::to_string(GetCurrentProcessId()) + ",\"owner\":\"" + owner +
      "\",\"title\":\"Scene - Project\",\"x\":" + std::to_string(rect.left) +
      ",\"y\":" + std::to_string(rect.top) + ",\"w\":" + std::to_string(rect.right - rect.left) +
      ",\"h\":" + std::to_string(rect.bottom - rect.top) +
      ",\"layer\":0,\"onScreen\":true,\"viewType\":\"scene\",\"typeName\":\"SceneView\"},"
      "{\"id\":268435460,\"pid\":0,\"owner\":\"\",\"title\":\"Game\",\"x\":1,\"y\":2,\"w\":3,"
      "\"h\":4,\"layer\":0,\"onScreen\":true,\"viewType\":\"game\",\"typeName\":\"GameView\","
      "\"docked\":true,\"sx\":1,\"sy\":2,\"sw\":3,\"sh\":4}]";

  int32_t length = 0;
  EXPECT_EQ(list(nullptr, 0, &length), 0);
  std::string text(length, '\0');
  ASSERT_EQ(list(text.data(), length, &length), 1);
  EXPECT_EQ(text, expected);

  const int32_t port = library.Get<decltype(VSL_StartServer)>("VSL_StartServer")(0);
  ASSERT_GT(port, 0);
  httplib::Client client("127.0.0.1", port);
  httplib::Result reply = client.Get("/windows");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->body, expected);
  library.Get<decltype(VSL_StopServer)>("VSL_StopServer")();
}

}  // namespace
