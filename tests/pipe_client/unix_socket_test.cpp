// What only the Unix-socket form of the pipe can do: a half-closed connection, whose writes fail
// while its reads still work.
#include "tessock_fixture.h"

namespace {

using TessockUnixSocketTest = TessockTest;

TEST_F(TessockUnixSocketTest, FailedWriteIsLoggedAndRefusesSendsUntilReconnected) {
  PipeServerConnection connection = StartAndAccept();
  connection.Channel()
      .ShutdownRead();  // the client's writes fail from here on, its reads still work

  EXPECT_EQ(Api().SendMessage("lost", 4), 0);
  EXPECT_EQ(LogRecorder::Instance().Count(kWriteFailed), 1);
  EXPECT_EQ(Api().IsConnected(), 0);
  EXPECT_EQ(Api().SendMessage("refused", 7), 0);
  EXPECT_EQ(LogRecorder::Instance().Count(kWriteFailed), 1);

  // The connection itself stays open for reading.
  ASSERT_TRUE(connection.Send("still here\n"));
  EXPECT_EQ(Dequeue(), "still here");
}

}  // namespace
