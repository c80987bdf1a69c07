#include "rtcpnackresponder.hpp"

#include "rtcp.hpp"

#include <set>

namespace rtc {

RtcpNackResponder::RtcpNackResponder(size_t maxSize) : mMaxSize(maxSize) {}

void RtcpNackResponder::outgoing(message_vector &messages, const message_callback &) {
	if (mMaxSize == 0) return;
	std::lock_guard lock(mMutex);
	for (const auto &message : messages) {
		if (!message || message->type != Message::Binary || message->size() < sizeof(RtpHeader) ||
			IsRtcp(*message))
			continue;
		// A copy: the sender may reuse its message, and a resend must go out as first sent.
		auto stored = std::make_shared<Message>(*message);
		uint16_t seqNo = reinterpret_cast<const RtpHeader *>(stored->data())->seqNumber();
		mBySeqNo[seqNo] = stored;
		mOrder.push_back(std::move(stored));
		if (mOrder.size() > mMaxSize) {
			auto &oldest = mOrder.front();
			auto it =
				mBySeqNo.find(reinterpret_cast<const RtpHeader *>(oldest->data())->seqNumber());
			if (it != mBySeqNo.end() &&
				it->second == oldest) // not since replaced by a newer packet
				mBySeqNo.erase(it);
			mOrder.pop_front();
		}
	}
}

message_vector RtcpNackResponder::find(SSRC ssrc, const std::vector<uint16_t> &seqNos) {
	message_vector found;
	std::lock_guard lock(mMutex);
	for (uint16_t seqNo : seqNos) {
		auto it = mBySeqNo.find(seqNo);
		if (it != mBySeqNo.end() &&
			reinterpret_cast<const RtpHeader *>(it->second->data())->ssrc() == ssrc)
			found.push_back(it->second);
	}
	return found;
}

void RtcpNackResponder::incoming(message_vector &messages, const message_callback &send) {
	for (const auto &message : messages) {
		if (!message || message->type != Message::Binary || !IsRtcp(*message)) continue;
		auto parsed = impl::ParseRtcp(message->data(), message->size());
		if (!parsed) continue;
		// However often one packet asks for a stored packet, it goes out once: a page's NACK
		// cannot make more than the store leave.
		std::set<message_ptr> resent;
		for (const auto &nack : parsed->nacks)
			for (auto &packet : find(nack.mediaSource, nack.seqNos))
				if (resent.insert(packet).second) send(packet);
	}
}

} // namespace rtc
