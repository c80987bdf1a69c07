#pragma once

#include "callback_queue.hpp"
#include "common.hpp"

#include <atomic>
#include <deque>

namespace rtc::impl {

// A channel's user callbacks and the events waiting for them. Events are posted to the connection's
// callback queue and look up the callback when they run, so a callback set from onDataChannel still
// sees the first messages. An event that finds no callback waits for one: opening once, messages in
// order.
class ChannelEvents : public std::enable_shared_from_this<ChannelEvents> {
public:
	explicit ChannelEvents(shared_ptr<CallbackQueue> queue);

	void setOpen(std::function<void()> callback);
	void setClosed(std::function<void()> callback);
	void setError(std::function<void(string)> callback);
	void setMessage(std::function<void(message_variant)> callback);
	void setBufferedAmountLow(std::function<void()> callback);
	void reset();

	// Media tracks: at most this many messages wait for a message callback, the oldest are dropped.
	// Without a limit every message waits, as a data channel's must.
	void setPendingLimit(size_t limit) { mPendingLimit = limit; }
	void setLowThreshold(size_t amount) { mLowThreshold = amount; }
	size_t lowThreshold() const { return mLowThreshold; }

	void triggerOpen();
	void triggerClosed(); // also drops every callback afterwards: they often hold the channel
	// The same, at once on the calling thread: the connection closing delivers its last events
	// inside close(), as the queue stops. Runs once, whichever of the two comes first.
	void closeNow();
	void triggerError(string error);
	void triggerMessage(message_variant message);
	void triggerBufferedAmountLow();

private:
	void post(std::function<void(ChannelEvents &)> task);
	void triggerOpenNow();
	void flushPending(std::unique_lock<std::mutex> &lock);

	shared_ptr<CallbackQueue> mQueue;
	std::mutex mMutex;
	std::function<void()> mOpen, mClosed, mBufferedAmountLow;
	std::function<void(string)> mError;
	std::function<void(message_variant)> mMessage;
	bool mOpenPending = false;
	bool mClosedDelivered = false;
	std::deque<message_variant> mPendingMessages;
	std::atomic<size_t> mLowThreshold = 0;
	std::atomic<size_t> mPendingLimit = 0;
};

} // namespace rtc::impl
