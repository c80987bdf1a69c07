// Connections torn down while their data channels still carry messages, pair after pair: the
// packets a closing side still receives must find nothing freed under them, whichever thread
// lets the connection go and whether it is closed first.
#include "peer_pair.h"

#include <string>
#include <utility>

using namespace rtc_test;

namespace {

constexpr int kPairs = 12;
constexpr int kMessages = 20;

enum class Teardown { Destroy, CloseThenDestroy, LastReferenceInCallback };

struct Case {
  const char* name;
  Teardown teardown;
};

class PeerTeardown : public testing::TestWithParam<Case> {};

// Connects a pair with a channel that echoes, then lets it go with messages in flight both ways.
void ConnectAndTearDown(Teardown teardown) {
  PeerPair pair;
  std::shared_ptr<rtc::DataChannel> remote;
  int opened = 0;
  pair.answerer->onDataChannel([&](std::shared_ptr<rtc::DataChannel> channel) {
    std::weak_ptr<rtc::DataChannel> weak = channel;
    channel->onMessage([weak](rtc::message_variant message) {
      if (auto self = weak.lock(); self && self->isOpen())
        self->send(std::get<std::string>(message));
    });
    pair.signal.update([&] { remote = channel; });
  });
  auto local = pair.offerer->createDataChannel("teardown");
  local->onOpen([&] { pair.signal.update([&] { ++opened; }); });
  ASSERT_TRUE(pair.WaitConnected());
  ASSERT_TRUE(pair.signal.waitFor([&] { return opened == 1 && remote; }));

  std::shared_ptr<rtc::DataChannel> echo;
  {
    std::lock_guard lock(pair.signal.mutex());
    echo = std::move(remote);
  }
  // Outlives the pair: the callback thread may still be in it when the test moves on.
  struct Released {
    Signal signal;
    bool done = false;
  };
  auto released = std::make_shared<Released>();
  if (teardown == Teardown::LastReferenceInCallback) {
    // The answerer's last reference goes on its own callback thread, inside a message's callback.
    pair.answerer->onStateChange([](rtc::PeerConnection::State) {});
    std::weak_ptr<rtc::DataChannel> weak = echo;
    // Held apart from the callback, which the connection copies before it runs it.
    struct Handoff {
      std::shared_ptr<rtc::PeerConnection> answerer;
      int received = 0;
    };
    auto handoff = std::make_shared<Handoff>(Handoff{pair.answerer});
    // On the last message, once the sender is done: its channel then closes with echoes in flight.
    echo->onMessage([weak, released, handoff](rtc::message_variant message) {
      auto self = weak.lock();
      if (self && self->isOpen()) self->send(std::get<std::string>(message));
      if (++handoff->received < kMessages) return;
      auto last = std::exchange(handoff->answerer, nullptr);
      if (!last) return;
      // The connection's end may free this callback: what follows uses only locals.
      auto flag = released;
      last.reset();
      flag->signal.update([&] { flag->done = true; });
    });
    pair.answerer.reset();
  }
  echo.reset();
  for (int i = 0; i < kMessages; ++i) local->send(std::string(1000, 'x'));
  switch (teardown) {
    case Teardown::Destroy:
      break;
    case Teardown::CloseThenDestroy:
      pair.answerer->close();
      pair.offerer->close();
      break;
    case Teardown::LastReferenceInCallback:
      ASSERT_TRUE(released->signal.waitFor([&] { return released->done; }));
      break;
  }
  local.reset();
  pair.offerer.reset();
  pair.answerer.reset();
}

TEST_P(PeerTeardown, PairAfterPairWithMessagesInFlight) {
  for (int i = 0; i < kPairs; ++i) {
    SCOPED_TRACE(i);
    ConnectAndTearDown(GetParam().teardown);
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Teardowns, PeerTeardown,
                         testing::Values(Case{"Destroy", Teardown::Destroy},
                                         Case{"CloseThenDestroy", Teardown::CloseThenDestroy},
                                         Case{"LastReferenceInCallback",
                                              Teardown::LastReferenceInCallback}),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
