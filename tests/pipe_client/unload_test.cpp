// Unloading the library while its client thread runs.
#include "tessock_fixture.h"

namespace {

TEST_F(TessockTest, UnloadWhileRunningEndsTheClientThread) {
  PipeServerConnection connection = StartAndAccept();
  Unload();
  EXPECT_TRUE(connection.WaitForClientClose(10s));

  Reload();
  PipeServerConnection again = StartAndAccept();
  ASSERT_TRUE(again.Send("after reload\n"));
  EXPECT_EQ(Dequeue(), "after reload");
}

}  // namespace
