#pragma once

// Which track an incoming RTP or RTCP packet belongs to, when every media section shares one
// transport (BUNDLE with RTCP multiplexing).

#include "rtp.hpp"

namespace rtc::impl {

struct MediaRoute {
	std::vector<SSRC> localSsrcs;  // the streams this side sends on the track
	std::vector<SSRC> remoteSsrcs; // the streams the peer announced for it
	std::vector<int> remotePayloadTypes;
};

// Indexes into routes. RTP goes to the track that announced its SSRC, else to the one track that
// negotiated its payload type. RTCP goes to every track whose streams it names (as sender, reported
// source, feedback target), or to all tracks when it names none of them; a malformed compound
// packet goes nowhere.
std::vector<size_t> RouteIncoming(const binary &packet, const std::vector<MediaRoute> &routes);

} // namespace rtc::impl
