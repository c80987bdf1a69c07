#pragma once

#include "common.hpp"
#include "description.hpp"
#include "message.hpp"

namespace rtc {

// One link of a track's handler chain. Outgoing traffic runs from the head of the chain to its
// tail, incoming traffic from the tail to the head, so that a packetizer at the head hands finished
// RTP to the handlers behind it and a depacketizer sees what they left. A handler edits the vector
// in place; `send` bypasses the chain and goes to the peer at once.
//
// Handlers are owned through shared_ptr (last() and the chain walks need it). Incoming and outgoing
// traffic arrive on different threads; a handler with state guards it itself.
class RTC_CPP_EXPORT MediaHandler : public std::enable_shared_from_this<MediaHandler> {
public:
	MediaHandler();
	virtual ~MediaHandler();

	virtual void media(const Description::Media &desc);
	virtual void incoming(message_vector &messages, const message_callback &send);
	virtual void outgoing(message_vector &messages, const message_callback &send);

	// True when a handler took the request. A handler that does not take it passes it on; these
	// defaults pass it to next().
	virtual bool requestKeyframe(const message_callback &send);
	virtual bool requestBitrate(unsigned int bitrate, const message_callback &send);

	void addToChain(shared_ptr<MediaHandler> handler); // appends after last()
	void setNext(shared_ptr<MediaHandler> handler);    // replaces the direct successor
	shared_ptr<MediaHandler> next();
	shared_ptr<const MediaHandler> next() const;
	shared_ptr<MediaHandler> last();
	shared_ptr<const MediaHandler> last() const;

	void mediaChain(const Description::Media &desc);
	void incomingChain(message_vector &messages, const message_callback &send);
	void outgoingChain(message_vector &messages, const message_callback &send);

private:
	std::vector<shared_ptr<MediaHandler>> chain(); // this handler and its successors, head first

	mutable std::mutex mNextMutex;
	shared_ptr<MediaHandler> mNext;
};

} // namespace rtc
