/*
 * Splits packets with IsRtcp(), then scans the routes in order and returns indexes into them. It
 * keeps no state, so the indexes hold only for the route vector that was passed in.
 */
#include "media_router.hpp"

#include "rtcp.hpp"

#include <algorithm>

namespace rtc::impl {

namespace {

template <typename T> bool Contains(const std::vector<T> &values, T value) {
	return std::find(values.begin(), values.end(), value) != values.end();
}

std::vector<size_t> RouteRtp(const RtpHeader &header, const std::vector<MediaRoute> &routes) {
	for (size_t i = 0; i < routes.size(); ++i)
		if (Contains(routes[i].remoteSsrcs, header.ssrc())) return {i};
	// Tracks may share a payload type. With 96 on routes 0 and 2 this collects {0, 2}, and the
	// packet goes nowhere rather than to a guess.
	std::vector<size_t> byPayloadType;
	for (size_t i = 0; i < routes.size(); ++i)
		if (Contains(routes[i].remotePayloadTypes, int(header.payloadType())))
			byPayloadType.push_back(i);
	return byPayloadType.size() == 1 ? byPayloadType : std::vector<size_t>{};
}

std::vector<size_t> RouteRtcp(const binary &packet, const std::vector<MediaRoute> &routes) {
	auto parsed = ParseRtcp(packet.data(), packet.size());
	if (!parsed) return {};
	auto named = parsed->mediaSsrcs();
	// A sender report without report blocks still names its sender, which can match a route's
	// remoteSsrcs.
	for (auto &sr : parsed->senderReports) named.push_back(sr.ssrc);
	std::vector<size_t> targets;
	for (size_t i = 0; i < routes.size(); ++i) {
		bool concerned = std::any_of(named.begin(), named.end(), [&](SSRC ssrc) {
			return Contains(routes[i].localSsrcs, ssrc) || Contains(routes[i].remoteSsrcs, ssrc);
		});
		if (concerned) targets.push_back(i);
	}
	if (targets.empty())
		for (size_t i = 0; i < routes.size(); ++i) targets.push_back(i);
	return targets;
}

} // namespace

std::vector<size_t> RouteIncoming(const binary &packet, const std::vector<MediaRoute> &routes) {
	if (IsRtcp(packet)) return RouteRtcp(packet, routes);
	// The cast below reads the header in place, so a shorter packet has to be refused first.
	if (packet.size() < sizeof(RtpHeader)) return {};
	return RouteRtp(*reinterpret_cast<const RtpHeader *>(packet.data()), routes);
}

} // namespace rtc::impl
