// Offer after offer, each answered and connected by an in-process peer: the 100th leaves the
// process's threads and heap where the first left them. Runs in a network namespace of its own.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <rtc/rtc.hpp>
#include <string>
#include <thread>
#include <vector>

#include "controller_access.h"
#include "loopback_tools.h"
#include "wait_until.h"
#include "Vistrel.h"

// The heap is weighed where the allocator counts live bytes exactly: the sanitizers' runtimes.
// glibc's own figures also count what its per-thread caches keep, which drifts with the threads
// that served a request.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SESSION_TEST_WEIGHS_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SESSION_TEST_WEIGHS_HEAP 1
#endif
#endif

#ifdef SESSION_TEST_WEIGHS_HEAP
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace vistrel {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

size_t HeapInUse() {
#ifdef SESSION_TEST_WEIGHS_HEAP
  return __sanitizer_get_current_allocated_bytes();
#else
  return 0;
#endif
}

size_t ThreadCount() { return static_cast<size_t>(loopback::CountEntries("/proc/self/task")); }

class Answerer {
 public:
  explicit Answerer(int32_t port) : http("127.0.0.1", port) {
    peer.onLocalCandidate([this](rtc::Candidate candidate) {
      std::lock_guard lock(mutex);
      candidates.push_back({{"candidate", candidate.candidate()}, {"sdpMid", candidate.mid()}});
    });
  }
  ~Answerer() { peer.close(); }

  // Offer, answer and candidates through the routes until both sides report the connection.
  bool Connect(WebRtcSession& session) {
    const json offer = json::parse(http.Post("/signaling/offer", "{}", "application/json")->body);
    peer.setRemoteDescription(rtc::Description(offer.at("sdp").get<std::string>(), "offer"));
    const json answer = {{"type", "answer"}, {"sdp", std::string(*peer.localDescription())}};
    if (http.Post("/signaling/answer", answer.dump(), "application/json")->body !=
        R"({"status":"ok"})")
      return false;
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (std::chrono::steady_clock::now() < deadline) {
      std::vector<json> mine;
      {
        std::lock_guard lock(mutex);
        mine.swap(candidates);
      }
      for (const json& c : mine) http.Post("/signaling/ice", c.dump(), "application/json");
      for (const json& c : json::parse(http.Get("/signaling/ice")->body)) {
        peer.addRemoteCandidate(rtc::Candidate(c.at("candidate").get<std::string>(),
                                               c.at("sdpMid").get<std::string>()));
      }
      if (session.IsConnected() && peer.state() == rtc::PeerConnection::State::Connected)
        return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

 private:
  httplib::Client http;
  rtc::PeerConnection peer;
  std::mutex mutex;
  std::vector<json> candidates;
};

TEST(SessionOffers, AHundredConnectedOffersLeaveThreadsAndHeapWhereOneLeftThem) {
  const int32_t port = VSL_StartServer(0);
  ASSERT_GT(port, 0);
  WebRtcSession& session = StreamControllerTestAccess::Session();
  const auto connectOnce = [&] {
    Answerer answerer(port);
    ASSERT_TRUE(answerer.Connect(session));
  };
  connectOnce();
  // The video track's opening asked for a key frame, which is handed out once.
  EXPECT_TRUE(test_support::WaitUntil([&] { return session.ConsumeKeyframeRequest(); }));
  EXPECT_FALSE(session.ConsumeKeyframeRequest());
  // A second one before counting: closing the first may start threads that a library keeps for
  // the process from then on (GLib's worker thread, under libdatachannel's libnice).
  connectOnce();
  const size_t threadsAfterOne = ThreadCount();
  const size_t heapAfterOne = HeapInUse();
  for (int i = 0; i < 100; ++i) connectOnce();
  // Threads that a closed connection lets end by themselves need a moment.
  EXPECT_TRUE(test_support::WaitUntil([&] { return ThreadCount() <= threadsAfterOne; }))
      << "after one " << threadsAfterOne << ", after a hundred more " << ThreadCount();
  const size_t heapAfterHundred = HeapInUse();
  // A connection's objects are far larger than 5 KB each; what is left is caches.
  EXPECT_LT(heapAfterHundred, heapAfterOne + 512 * 1024)
      << "after one " << heapAfterOne << ", after a hundred more " << heapAfterHundred;
  VSL_StopServer();
}

}  // namespace
}  // namespace vistrel
