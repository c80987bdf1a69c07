// Our layer's reading of signalling texts: stricter than it must be, with messages that name what
// was refused; IPv6 server addresses; candidate addresses known without resolving; descriptions
// that copy deeply.
#include "signalling_cases.h"

#include "rtc/rtc.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace rtc_test;

TEST(IceServerUrl, ReadsABracketedIpv6Host) {
  const rtc::IceServer server("TURN:[2001:db8::1]:5000");
  EXPECT_EQ(server.type, rtc::IceServer::Type::Turn);
  EXPECT_EQ(server.hostname, "2001:db8::1");
  EXPECT_EQ(server.port, 5000);
}

TEST(IceServerUrl, RejectsEveryMalformedUrlWithAMessageNamingIt) {
  for (const auto* list : {&kMalformedUrls, &kUrlsOnlyOursRefuses}) {
    for (const std::string& url : *list) {
      SCOPED_TRACE(url);
      try {
        rtc::IceServer server(url);
        ADD_FAILURE() << "accepted";
      } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find(url), std::string::npos) << e.what();
      }
    }
  }
}

TEST(Candidate, KnowsItsAddressWithoutResolvingAndHasNoMidUnlessGiven) {
  const rtc::Candidate candidate("candidate:1 1 UDP 2015363327 10.254.0.1 46331 typ host");
  EXPECT_EQ(candidate.address(), "10.254.0.1");
  EXPECT_EQ(candidate.port(), 46331);
  EXPECT_EQ(candidate.mid(), "");
}

TEST(Candidate, RejectsAnEmptyTextAndAPortOutOfRange) {
  for (const std::string& bad : kCandidatesOnlyOursRefuses) {
    EXPECT_THROW(rtc::Candidate{bad}, std::invalid_argument) << bad;
  }
}

TEST(Description, RejectsSdpWithoutVersionMidsOrKnownLines) {
  for (const std::string& bad : kSdpOnlyOursRefuses) {
    EXPECT_THROW(rtc::Description(bad, "offer"), std::invalid_argument) << bad;
  }
}

TEST(Description, CopiesDoNotShareTheirMediaSections) {
  rtc::Description original("v=0\r\n", rtc::Description::Type::Offer);
  original.addVideo("video", rtc::Description::Direction::SendOnly);
  rtc::Description copy = original;
  std::get<rtc::Description::Media*>(copy.media(0))
      ->setDirection(rtc::Description::Direction::Inactive);
  EXPECT_EQ(std::get<rtc::Description::Media*>(original.media(0))->direction(),
            rtc::Description::Direction::SendOnly);
}

TEST(Description, CapsAMaxMessageSizeBeyondTheSizeType) {
  const std::string sdp =
      "v=0\r\nm=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\na=mid:0\r\n"
      "a=max-message-size:123456789012345678901234567890\r\n";
  EXPECT_EQ(rtc::Description(sdp, "offer").application()->maxMessageSize(),
            std::numeric_limits<size_t>::max());
}

}  // namespace
