#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "bsd_peer.h"
#include "winapi/winsock.h"

namespace {

// A dual-stack listener on an ephemeral port, as a Windows server makes one.
class Listener : public ::testing::Test {
 protected:
  void SetUp() override {
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    EXPECT_EQ(data.wVersion, MAKEWORD(2, 2));
    listener = socket(AF_INET6, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_NE(listener, INVALID_SOCKET);
    DWORD off = 0;
    ASSERT_EQ(setsockopt(listener, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&off),
                         sizeof off),
              0);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_any;
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    int length = sizeof address;
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    EXPECT_EQ(address.sin6_family, AF_INET6);
    port = ntohs(address.sin6_port);
  }
  void TearDown() override {
    if (peer >= 0) bsd_peer::Close(peer);
    closesocket(listener);
  }

  // Accepts the peer that connects over IPv4 and reports how the peer's address reads.
  SOCKET AcceptPeer(std::string* endpoint) {
    peer = bsd_peer::ConnectIPv4Loopback(port);
    EXPECT_GE(peer, 0);
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(listener, &readable);
    timeval wait{5, 0};
    EXPECT_EQ(select(0, &readable, nullptr, nullptr, &wait), 1);
    sockaddr_storage address{};
    int length = sizeof address;
    SOCKET accepted = accept(listener, reinterpret_cast<sockaddr*>(&address), &length);
    EXPECT_EQ(length, static_cast<int>(sizeof(sockaddr_in6)));
    char host[NI_MAXHOST], service[NI_MAXSERV];
    EXPECT_EQ(getnameinfo(reinterpret_cast<const SOCKADDR*>(&address), length, host, sizeof host,
                          service, sizeof service, NI_NUMERICHOST | NI_NUMERICSERV),
              0);
    *endpoint = std::string(host) + " " + service;
    return accepted;
  }

  SOCKET listener = INVALID_SOCKET;
  int port = 0;
  intptr_t peer = -1;
};

TEST_F(Listener, AcceptsIPv4PeersAsMappedAddressesAndCarriesBytes) {
  std::string endpoint;
  SOCKET accepted = AcceptPeer(&endpoint);
  ASSERT_NE(accepted, INVALID_SOCKET);
  EXPECT_EQ(endpoint.rfind("::ffff:127.0.0.1 ", 0), 0u) << endpoint;
  ASSERT_TRUE(bsd_peer::SendText(peer, "hello"));
  char buffer[8] = {};
  EXPECT_EQ(recv(accepted, buffer, 5, 0), 5);
  EXPECT_STREQ(buffer, "hello");
  EXPECT_EQ(send(accepted, "back", 4, 0), 4);
  EXPECT_EQ(shutdown(accepted, SD_BOTH), 0);
  EXPECT_EQ(closesocket(accepted), 0);
  EXPECT_EQ(closesocket(accepted), SOCKET_ERROR);
}

TEST_F(Listener, SelectTimesOutAndEmptiesTheSet) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(listener, &readable);
  FD_SET(listener, &readable);  // a socket is held once
  EXPECT_EQ(readable.fd_count, 1u);
  timeval wait{0, 20000};
  EXPECT_EQ(select(0, &readable, nullptr, nullptr, &wait), 0);
  EXPECT_EQ(readable.fd_count, 0u);
}

TEST_F(Listener, ReceiveTimeoutIsInMilliseconds) {
  std::string endpoint;
  SOCKET accepted = AcceptPeer(&endpoint);
  DWORD timeout = 50;
  ASSERT_EQ(setsockopt(accepted, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout),
                       sizeof timeout),
            0);
  char byte;
  EXPECT_EQ(recv(accepted, &byte, 1, 0), SOCKET_ERROR);  // rather than waiting for ever
  closesocket(accepted);
}

TEST_F(Listener, ClosingReleasesAReceiveBlockedOnAnotherThread) {
  std::string endpoint;
  SOCKET accepted = AcceptPeer(&endpoint);
  int received = 1;
  std::thread reader([&] {
    char byte;
    received = recv(accepted, &byte, 1, 0);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let the reader block
  EXPECT_EQ(closesocket(accepted), 0);
  reader.join();
  EXPECT_LE(received, 0);
  // The value is never handed out again, so a late call cannot reach another connection.
  SOCKET next = socket(AF_INET6, SOCK_STREAM, IPPROTO_TCP);
  EXPECT_NE(next, accepted);
  EXPECT_EQ(send(accepted, "x", 1, 0), SOCKET_ERROR);
  closesocket(next);
}

TEST(Winsock, SocketsNeedStartupFirst) {
  EXPECT_EQ(socket(AF_INET6, SOCK_STREAM, IPPROTO_TCP), INVALID_SOCKET);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(WSANOTINITIALISED));
}

}  // namespace
