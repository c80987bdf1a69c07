// A fixture for the streaming server's control API with a real HTTP client: each call checks that
// the route gave its JSON reply with status 200 and returns the body.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdint>
#include <string>

#include "Vistrel.h"

class ServerRoutes : public testing::Test {
 protected:
  void Start() {
    port = VSL_StartServer(0);
    ASSERT_GT(port, 0);
  }
  void TearDown() override { VSL_StopServer(); }

  std::string Post(const char* path, const std::string& body) const {
    httplib::Client client("127.0.0.1", port);
    return Checked(path, client.Post(path, body, "application/json"));
  }
  std::string Get(const char* path) const {
    httplib::Client client("127.0.0.1", port);
    return Checked(path, client.Get(path));
  }

  int32_t port = 0;

 private:
  static std::string Checked(const char* path, const httplib::Result& res) {
    EXPECT_TRUE(res) << path;
    if (!res) return "";
    EXPECT_EQ(res->status, 200) << path;
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json") << path;
    return res->body;
  }
};
