#include "rtp.hpp"

namespace rtc {

bool IsRtcp(const binary &data) {
	if (data.size() < sizeof(RtcpHeader)) return false;
	auto &header = *reinterpret_cast<const RtcpHeader *>(data.data());
	return header.version() == 2 && header.payloadType() >= 192 && header.payloadType() <= 223;
}

} // namespace rtc
