#pragma once

#include "rtc/rtc.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace rtc_test {

using namespace std::chrono_literals;

// Waits, bounded, for a condition that callbacks on the layer's threads make true.
class Signal {
 public:
  template <typename F>
  void update(F&& change) {
    {
      std::lock_guard lock(mMutex);
      change();
    }
    mCondition.notify_all();
  }
  template <typename P>
  bool waitFor(P&& predicate, std::chrono::milliseconds timeout = 15s) {
    std::unique_lock lock(mMutex);
    return mCondition.wait_for(lock, timeout, predicate);
  }
  std::mutex& mutex() { return mMutex; }

 private:
  std::mutex mMutex;
  std::condition_variable mCondition;
};

// Two peer connections in one process, their signalling wired directly: descriptions and trickled
// candidates go straight to the other side.
struct PeerPair {
  explicit PeerPair(rtc::Configuration config = {})
      : offerer(std::make_shared<rtc::PeerConnection>(config)),
        answerer(std::make_shared<rtc::PeerConnection>(config)) {
    Wire(offerer, answerer, offererState, offererFailed);
    Wire(answerer, offerer, answererState, answererFailed);
  }

  void Wire(const std::shared_ptr<rtc::PeerConnection>& from,
            const std::shared_ptr<rtc::PeerConnection>& to, rtc::PeerConnection::State& state,
            bool& failed) {
    std::weak_ptr<rtc::PeerConnection> weakTo = to;
    from->onLocalDescription([weakTo](rtc::Description description) {
      if (auto peer = weakTo.lock()) peer->setRemoteDescription(description);
    });
    from->onLocalCandidate([weakTo](rtc::Candidate candidate) {
      if (auto peer = weakTo.lock()) peer->addRemoteCandidate(candidate);
    });
    from->onStateChange([this, &state, &failed](rtc::PeerConnection::State s) {
      signal.update([&] {
        state = s;
        failed = failed || s == rtc::PeerConnection::State::Failed;
      });
    });
  }

  bool WaitConnected() {
    using S = rtc::PeerConnection::State;
    return signal.waitFor(
        [&] { return offererState == S::Connected && answererState == S::Connected; });
  }

  Signal signal;
  rtc::PeerConnection::State offererState = rtc::PeerConnection::State::New;
  rtc::PeerConnection::State answererState = rtc::PeerConnection::State::New;
  // Whether each ever failed: a library may close a failed connection at once.
  bool offererFailed = false, answererFailed = false;
  std::shared_ptr<rtc::PeerConnection> offerer, answerer;
};

}  // namespace rtc_test
