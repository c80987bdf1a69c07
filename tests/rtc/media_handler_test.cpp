#include <rtc/mediahandler.hpp>

#include <gtest/gtest.h>

namespace {

// Records the order in which the chain reaches it, and optionally takes key-frame requests.
class Recorder : public rtc::MediaHandler {
 public:
  Recorder(std::string name, std::vector<std::string>& log, bool takesKeyframe = false)
      : mName(std::move(name)), mLog(log), mTakesKeyframe(takesKeyframe) {}
  void incoming(rtc::message_vector&, const rtc::message_callback&) override {
    mLog.push_back("in " + mName);
  }
  void outgoing(rtc::message_vector&, const rtc::message_callback&) override {
    mLog.push_back("out " + mName);
  }
  bool requestKeyframe(const rtc::message_callback& send) override {
    mLog.push_back("key " + mName);
    return mTakesKeyframe || MediaHandler::requestKeyframe(send);
  }

 private:
  std::string mName;
  std::vector<std::string>& mLog;
  bool mTakesKeyframe;
};

struct ChainTest : testing::Test {
  std::vector<std::string> log;
  std::shared_ptr<Recorder> a = std::make_shared<Recorder>("a", log);
  std::shared_ptr<Recorder> b = std::make_shared<Recorder>("b", log, true);
  std::shared_ptr<Recorder> c = std::make_shared<Recorder>("c", log);
  rtc::message_vector messages;
  rtc::message_callback send = [](rtc::message_ptr) {};

  void SetUp() override {
    a->addToChain(b);
    a->addToChain(c);
  }
};

TEST_F(ChainTest, OutgoingRunsHeadToTailAndIncomingTailToHead) {
  a->outgoingChain(messages, send);
  a->incomingChain(messages, send);
  EXPECT_EQ(log, (std::vector<std::string>{"out a", "out b", "out c", "in c", "in b", "in a"}));
}

TEST_F(ChainTest, LinksAndLast) {
  EXPECT_EQ(a->next(), b);
  EXPECT_EQ(b->next(), c);
  EXPECT_EQ(a->last(), c);
  EXPECT_EQ(c->last(), c);
  a->setNext(c);  // replaces the successor, dropping b from the chain
  a->outgoingChain(messages, send);
  EXPECT_EQ(log, (std::vector<std::string>{"out a", "out c"}));
}

TEST_F(ChainTest, KeyframeRequestStopsAtTheFirstHandlerThatTakesIt) {
  EXPECT_TRUE(a->requestKeyframe(send));
  EXPECT_EQ(log, (std::vector<std::string>{"key a", "key b"}));
  log.clear();
  EXPECT_FALSE(c->requestKeyframe(send));
  EXPECT_FALSE(c->requestBitrate(100000, send));
}

}  // namespace
