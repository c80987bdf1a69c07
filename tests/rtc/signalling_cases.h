// Signalling texts that any WebRTC library refuses with std::invalid_argument, and those that only
// our layer refuses, checking more than it must.
#pragma once

#include <string>
#include <vector>

namespace rtc_test {

// The bare IPv6 address is refused because its colons cannot be told from the one before a port;
// the last entry never closes its bracket.
inline const std::vector<std::string> kMalformedUrls = {
    "", "stun:", "stuns:host", "http://host", "stun:2001:db8::1", "stun:[::1",
};
// Ports 0 and 65536 lie just outside the valid range, and "%4" is an escape one digit short.
inline const std::vector<std::string> kUrlsOnlyOursRefuses = {
    "stun:host:",
    "stun:host:0",
    "stun:host:65536",
    "stun:host:12ab",
    "turn:user@host",
    "turn:u:p%4@host",
    "turn:host?transport=sctp",
    "turn:host?foo=bar",
    "stun:host/path",
    "stun:host?transport=tcp",
    "turns:host?transport=udp",
};

// The third lacks the word typ, and the last has a priority beyond 32 bits.
inline const std::vector<std::string> kMalformedCandidates = {
    "candidate:",
    "hello",
    "candidate:1 1 UDP 1 10.0.0.1 9 host",
    "candidate:1 x UDP 1 10.0.0.1 9 typ host",
    "candidate:1 1 UDP 99999999999 10.0.0.1 9 typ host",
};
// 70000 is above the highest port, 65535.
inline const std::vector<std::string> kCandidatesOnlyOursRefuses = {
    "",
    "candidate:1 1 UDP 1 10.0.0.1 70000 typ host",
};

// Each text has one broken spot, such as a missing port or letters where a number belongs.
inline const std::vector<std::string> kMalformedSdp = {
    "v=0\r\nm=video\r\n",
    "v=0\r\nm=video x RTP 96\r\na=mid:v\r\n",
    "v=0\r\nm=video 9 RTP/AVP 96\r\na=mid:v\r\na=rtpmap:96\r\n",
    "v=0\r\nm=video 9 RTP/AVP 96\r\na=mid:v\r\na=ssrc:abc cname:x\r\n",
    "v=0\r\nm=application 9 UDP/DTLS/SCTP x\r\na=mid:d\r\na=sctp-port:x\r\n",
};
// Among these are a section without a mid, a payload type above 127 and two sections sharing one
// mid.
inline const std::vector<std::string> kSdpOnlyOursRefuses = {
    "hello world",
    "v=0\r\nm=video 9 RTP/AVP 96\r\n",
    "v=0\r\nm=video 9 RTP/AVP 96\r\na=mid:v\r\na=rtpmap:300 H264/90000\r\n",
    "v=0\r\nm=audio 9 RTP/AVP 0\r\na=mid:a\r\nm=audio 9 RTP/AVP 0\r\na=mid:a\r\n",
    "v=0\r\nX=1\r\n",
};

}  // namespace rtc_test
