// The wire protocol seen by tools: greeting, frames, pings, declarations, the local answer.
#include "cordane_harness.h"

namespace cordane_test {
namespace {

constexpr std::string_view kPong = R"({"success":true,"message":"pong"})";
const std::string kWelcome = "WELCOME UNITY-TCP 1 FRAMING=1 SERVER_VERSION=3";

struct GreetingCase {
  const char* name;
  const char* projectPath;
  std::string greeting;
};

class Greetings : public CordaneTest, public ::testing::WithParamInterface<GreetingCase> {};

TEST_P(Greetings, CarryThePercentEncodedParentOfTheProjectPath) {
  int port = Start(GetParam().projectPath);
  for (Family family : {Family::IPv4, Family::IPv6}) {
    EXPECT_EQ(TcpClient::Connect(port, family)->ReadGreeting(), GetParam().greeting);
  }
}

INSTANTIATE_TEST_SUITE_P(
    ProjectPaths, Greetings,
    ::testing::Values(
        GreetingCase{"None", "", kWelcome + "\n"},
        GreetingCase{"WindowsPath", "C:\\Projects\\Game\\Assets",
                     kWelcome + " PROJECT_ROOT=C%3A%2FProjects%2FGame\n"},
        GreetingCase{"TrailingSlash", "C:/Projects/Game/Assets/",
                     kWelcome + " PROJECT_ROOT=C%3A%2FProjects%2FGame\n"},
        GreetingCase{"UnixPath", "/home/u/Game/Assets",
                     kWelcome + " PROJECT_ROOT=%2Fhome%2Fu%2FGame\n"},
        GreetingCase{"DirectlyUnderRoot", "/Assets", kWelcome + " PROJECT_ROOT=%2F\n"},
        GreetingCase{"NoSlash", "Assets", kWelcome + "\n"},
        GreetingCase{"DriveOnly", "C:\\", kWelcome + "\n"},
        GreetingCase{"BlankAndUtf8", "C:/a b/\xC3\xBC/Assets",
                     kWelcome + " PROJECT_ROOT=C%3A%2Fa%20b%2F%C3%BC\n"},
        GreetingCase{"Unreserved", "/A-z.0_9~/Assets", kWelcome + " PROJECT_ROOT=%2FA-z.0_9~\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A frame is accepted when the client can still ping after it; refused when the server hangs up.
struct FrameCase {
  const char* name;
  int32_t maxBytesArgument;
  size_t payloadBytes;
  bool accepted;
};

class FrameLimits : public CordaneTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(FrameLimits, AcceptPayloadsUpToTheLimit) {
  const FrameCase& c = GetParam();
  auto client = Greeted(Start("", nullptr, c.maxBytesArgument));
  if (c.accepted) {
    client->SendFrame(std::string(c.payloadBytes, 'x'));
    client->Sync();
    auto command = api.DequeueCommand();
    ASSERT_TRUE(command.has_value());
    EXPECT_EQ(command->json.size(), c.payloadBytes);
  } else {
    // Only the header: the server must refuse before it waits for a payload.
    client->SendRaw(FrameHeader(c.payloadBytes));
    EXPECT_TRUE(client->WaitClosed());
  }
}

INSTANTIATE_TEST_SUITE_P(Limits, FrameLimits,
                         ::testing::Values(FrameCase{"Empty", 0, 0, false},
                                           FrameCase{"LimitOfZeroIs1024", 0, 1024, true},
                                           FrameCase{"OneOver1024", 0, 1025, false},
                                           FrameCase{"NegativeLimitIs1024", -5, 1025, false},
                                           FrameCase{"LimitOf1024", 1024, 1025, false},
                                           FrameCase{"LimitOf1025", 1025, 1025, true},
                                           FrameCase{"OneOver1025", 1025, 1026, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CordaneTest, HeaderArrivingAByteAtATimeIsOneFrame) {
  auto client = Greeted(Start());
  const std::string frame = std::string("\0\0\0\0\0\0\0\4", 8) + "ping";
  for (char byte : frame) {
    client->SendRaw(std::string_view(&byte, 1));
    std::this_thread::sleep_for(2ms);  // each byte its own segment
  }
  EXPECT_EQ(client->ReadFrame(), kPong);
}

std::string Framed(const std::string& payload) { return FrameHeader(payload.size()) + payload; }

// Sizes on both sides of what the server takes in with one receive (1 KiB), sent in one write.
TEST_F(CordaneTest, FramesArrivingTogetherAreEachServedInOrder) {
  auto client = Greeted(Start("", nullptr, 1 << 20));
  const std::string fillsOneReceive(1024 - 8, 'a');
  const std::string spillsOver(3000, 'b');
  client->SendRaw(Framed("ping") + Framed(spillsOver) + Framed("ping") + Framed(fillsOneReceive) +
                  Framed("c"));
  EXPECT_EQ(client->ReadFrame(), kPong);
  EXPECT_EQ(client->ReadFrame(), kPong);
  for (const std::string& expected : {spillsOver, fillsOneReceive, std::string("c")}) {
    auto command = api.DequeueCommand();
    ASSERT_TRUE(command.has_value());
    EXPECT_EQ(command->json, expected);
  }
}

struct PingCase {
  const char* name;
  const char* payload;
  bool pong;
};

class Pings : public CordaneTest, public ::testing::WithParamInterface<PingCase> {};

TEST_P(Pings, AreAnsweredOnlyForTheTrimmedWord) {
  auto client = Greeted(Start());
  client->SendFrame(GetParam().payload);
  if (GetParam().pong) {
    EXPECT_EQ(client->ReadFrame(), kPong);
    EXPECT_EQ(api.DequeueCommand(100ms), std::nullopt);
  } else {
    auto command = api.DequeueCommand();
    ASSERT_TRUE(command.has_value());
    EXPECT_EQ(command->json, GetParam().payload);
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, Pings,
                         ::testing::Values(PingCase{"Plain", "ping", true},
                                           PingCase{"LeadingBlank", " ping", true},
                                           PingCase{"CarriageReturnLineFeed", "ping\r\n", true},
                                           PingCase{"UpperCase", "PING", false},
                                           PingCase{"LongerWord", "pingx", false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct DeclarationCase {
  const char* name;
  std::vector<std::string> payloads;
  std::string platformJson;  // as the clients list shows it
  int version;
};

class Declarations : public CordaneTest, public ::testing::WithParamInterface<DeclarationCase> {};

TEST_P(Declarations, SetPlatformAndVersion) {
  const DeclarationCase& c = GetParam();
  auto client = Greeted(Start());
  for (const std::string& payload : c.payloads) client->SendFrame(payload);
  client->Sync();
  EXPECT_EQ(api.ClientsJson(), R"({"clients":[{"id":1,"endpoint":")" + client->Endpoint() +
                                   R"(","platform":")" + c.platformJson + R"(","version":)" +
                                   std::to_string(c.version) + "}]}");
  // Only a client of version 2 or more has a writer that delivers notifications.
  EXPECT_EQ(api.CDT_NotifyAll("n", 1), c.version >= 2 ? 1 : 0);
  if (c.version >= 2) {
    EXPECT_EQ(client->ReadFrame(), "n");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Payloads, Declarations,
    ::testing::Values(
        DeclarationCase{"NothingDeclared", {}, "unknown", 1},
        DeclarationCase{"EmptyPlatform", {"PLATFORM="}, "unknown", 1},
        DeclarationCase{"PlatformTrimmed", {"PLATFORM=  Linux  "}, "Linux", 1},
        DeclarationCase{
            "PlatformEscaped", {"PLATFORM=a\"b\\c\x01\x1f\td"}, R"(a\"b\\c\u0001\u001f\td)", 1},
        DeclarationCase{"LaterPlatformReplaces", {"PLATFORM=mac", "PLATFORM=win"}, "win", 1},
        DeclarationCase{"VersionNotANumber", {"CLIENT_VERSION=abc"}, "unknown", 1},
        DeclarationCase{"VersionZero", {"CLIENT_VERSION=0"}, "unknown", 1},
        DeclarationCase{"VersionNegative", {"CLIENT_VERSION=-4"}, "unknown", 1},
        DeclarationCase{"VersionOutOfRange", {"CLIENT_VERSION=99999999999"}, "unknown", 1},
        DeclarationCase{"VersionWithTrailingLetter", {"CLIENT_VERSION=2x"}, "unknown", 2},
        DeclarationCase{
            "VersionRaisedAgain", {"CLIENT_VERSION=2", "CLIENT_VERSION= 3 "}, "unknown", 3},
        DeclarationCase{
            "VersionLoweredAgain", {"CLIENT_VERSION=2", "CLIENT_VERSION=1"}, "unknown", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CordaneTest, VersionDeclarationsAreLoggedEachTime) {
  api.Log_SetCallback(&LogRecorder::Callback);
  auto client = Greeted(Start());
  client->SendFrame("CLIENT_VERSION=2");
  client->SendFrame("CLIENT_VERSION=3");
  client->Sync();
  EXPECT_TRUE(LogRecorder::WaitForLine("0 Client session " + client->Endpoint() + " version: 2"));
  EXPECT_TRUE(LogRecorder::WaitForLine("0 Client session " + client->Endpoint() + " version: 3"));
}

const char* const kRootQuery = R"({"type":"manage_editor","params":{"action":"get_project_root"}})";
const char* const kRootReply =
    R"({"data":{"data":{"projectRoot":"C:/Projects/Game"},"message":"Project root resolved.","success":true},)"
    R"("message":"Command executed successfully",)";

TEST_F(CordaneTest, ProjectRootQueryIsAnsweredLocallyWithItsRequestId) {
  auto client = Greeted(Start("C:\\Projects\\Game\\Assets"));
  client->SendFrame(kRootQuery);
  EXPECT_EQ(client->ReadFrame(), std::string(kRootReply) + R"("success":true})");
  client->SendFrame(
      R"( {"request_id":"r1","type":"manage_editor","params":{"action":"get_project_root","x":1}} )");
  EXPECT_EQ(client->ReadFrame(), std::string(kRootReply) + R"("request_id":"r1","success":true})");
  EXPECT_EQ(api.DequeueCommand(100ms), std::nullopt);
}

// The query is recognised in the trimmed text, its request id read from the payload as sent: a
// vertical tab or a form feed around it is trimmed but makes the payload no JSON.
struct WrappedQueryCase {
  const char* name;
  const char* wrapper;
  bool requestIdEchoed;
};

class WrappedQueries : public CordaneTest,
                       public ::testing::WithParamInterface<WrappedQueryCase> {};

TEST_P(WrappedQueries, AreAnsweredLocallyWithTheRequestIdOfThePayload) {
  auto client = Greeted(Start("C:\\Projects\\Game\\Assets"));
  const std::string wrapper = GetParam().wrapper;
  client->SendFrame(
      wrapper +
      R"({"request_id":"r1","type":"manage_editor","params":{"action":"get_project_root"}})" +
      wrapper);
  EXPECT_EQ(
      client->ReadFrame(),
      std::string(kRootReply) + (GetParam().requestIdEchoed ? R"("request_id":"r1","success":true})"
                                                            : R"("success":true})"));
}

INSTANTIATE_TEST_SUITE_P(Wrappers, WrappedQueries,
                         ::testing::Values(WrappedQueryCase{"JsonWhiteSpace", " \t\r\n", true},
                                           WrappedQueryCase{"VerticalTab", "\v", false},
                                           WrappedQueryCase{"FormFeed", " \f", false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct QueuedQueryCase {
  const char* name;
  const char* projectPath;
  const char* payload;
};

class QueriesNotAnsweredLocally : public CordaneTest,
                                  public ::testing::WithParamInterface<QueuedQueryCase> {};

TEST_P(QueriesNotAnsweredLocally, GoToTheQueueUnchanged) {
  auto client = Greeted(Start(GetParam().projectPath));
  client->SendFrame(GetParam().payload);
  auto command = api.DequeueCommand();
  ASSERT_TRUE(command.has_value());
  EXPECT_EQ(command->json, GetParam().payload);
}

INSTANTIATE_TEST_SUITE_P(
    Queries, QueriesNotAnsweredLocally,
    ::testing::Values(
        QueuedQueryCase{"NoProjectPath", "", kRootQuery},
        QueuedQueryCase{"SlashFreeProjectPath", "Assets", kRootQuery},
        QueuedQueryCase{"NumericAction", "/p/Assets",
                        R"({"type":"manage_editor","params":{"action":1}})"},
        QueuedQueryCase{"StringParams", "/p/Assets",
                        R"({"type":"manage_editor","params":"get_project_root"})"},
        QueuedQueryCase{"OtherType", "/p/Assets",
                        R"({"type":"Manage_editor","params":{"action":"get_project_root"}})"},
        QueuedQueryCase{"TrailingText", "/p/Assets",
                        R"({"type":"manage_editor","params":{"action":"get_project_root"}} x)"},
        QueuedQueryCase{"NotJson", "/p/Assets", "get_project_root"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CordaneTest, ClientsJsonReportsItsLengthAndNeedsRoomForTheZero) {
  Start();
  std::vector<char> buffer(64, '#');
  int32_t length = -1;
  EXPECT_EQ(api.CDT_GetClientsJson(buffer.data(), 14, &length), 0);
  EXPECT_EQ(length, 14);
  EXPECT_EQ(buffer[0], '#');
  EXPECT_EQ(api.CDT_GetClientsJson(buffer.data(), 15, &length), 1);
  EXPECT_STREQ(buffer.data(), R"({"clients":[]})");
  length = -1;
  EXPECT_EQ(api.CDT_GetClientsJson(buffer.data(), 0, &length), 0);
  EXPECT_EQ(api.CDT_GetClientsJson(buffer.data(), 64, nullptr), 0);
  EXPECT_EQ(api.CDT_GetClientsJson(nullptr, 64, &length), 0);
  EXPECT_EQ(length, -1);
}

TEST_F(CordaneTest, ClientsOverBothFamiliesShowTheirEndpoints) {
  api.Log_SetCallback(&LogRecorder::Callback);
  int port = Start();
  auto v4 = Greeted(port, Family::IPv4);
  auto v6 = Greeted(port, Family::IPv6);
  EXPECT_TRUE(LogRecorder::WaitForLine("0 Cordane: Client connected: " + v4->Endpoint()));
  EXPECT_TRUE(LogRecorder::WaitForLine("0 Cordane: Client connected: " + v6->Endpoint()));
  const std::string clients = api.ClientsJson();
  EXPECT_NE(clients.find(R"("endpoint":")" + v4->Endpoint() + '"'), std::string::npos) << clients;
  EXPECT_NE(clients.find(R"("endpoint":")" + v6->Endpoint() + '"'), std::string::npos) << clients;
  EXPECT_EQ(api.CDT_GetConnectionCount(), 2);
  v4.reset();
  EXPECT_TRUE(WaitUntil([&] { return api.CDT_GetConnectionCount() == 1; }));
}

}  // namespace
}  // namespace cordane_test
