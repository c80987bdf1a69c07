/*
 * Delivers a channel's events to its user callbacks through the callback queue. The posted tasks
 * look up the callback under mMutex, release the lock and then call. An opening or message that
 * finds no callback is remembered, and setOpen or setMessage posts a new attempt. triggerClosed
 * flushes waiting messages before the closed event.
 */
#include "channel_events.hpp"

namespace rtc::impl {

ChannelEvents::ChannelEvents(shared_ptr<CallbackQueue> queue) : mQueue(std::move(queue)) {}

void ChannelEvents::post(std::function<void(ChannelEvents &)> task) {
	// The captured pointer keeps this object alive until the task has run or been dropped;
	// shared_from_this needs a shared_ptr to own it already.
	mQueue->post([self = shared_from_this(), task = std::move(task)] { task(*self); });
}

void ChannelEvents::setOpen(std::function<void()> callback) {
	std::unique_lock lock(mMutex);
	mOpen = std::move(callback);
	if (mOpen && mOpenPending) post([](ChannelEvents &events) { events.triggerOpenNow(); });
}

void ChannelEvents::setClosed(std::function<void()> callback) {
	std::lock_guard lock(mMutex);
	mClosed = std::move(callback);
}

void ChannelEvents::setError(std::function<void(string)> callback) {
	std::lock_guard lock(mMutex);
	mError = std::move(callback);
}

void ChannelEvents::setMessage(std::function<void(message_variant)> callback) {
	std::unique_lock lock(mMutex);
	mMessage = std::move(callback);
	if (mMessage && !mPendingMessages.empty())
		post([](ChannelEvents &events) {
			std::unique_lock lock(events.mMutex);
			events.flushPending(lock);
		});
}

void ChannelEvents::setBufferedAmountLow(std::function<void()> callback) {
	std::lock_guard lock(mMutex);
	mBufferedAmountLow = std::move(callback);
}

void ChannelEvents::reset() {
	std::lock_guard lock(mMutex);
	mOpen = mClosed = mBufferedAmountLow = nullptr;
	mError = nullptr;
	mMessage = nullptr;
}

void ChannelEvents::triggerOpen() {
	post([](ChannelEvents &events) {
		std::unique_lock lock(events.mMutex);
		events.mOpenPending = true;
		lock.unlock();
		events.triggerOpenNow();
	});
}

void ChannelEvents::triggerOpenNow() {
	std::unique_lock lock(mMutex);
	if (!mOpenPending || !mOpen) return;
	mOpenPending = false;
	auto callback = mOpen;
	lock.unlock();
	callback();
}

void ChannelEvents::triggerClosed() {
	post([](ChannelEvents &events) {
		std::unique_lock lock(events.mMutex);
		events.flushPending(lock);
		lock.unlock();
		events.closeNow();
	});
}

void ChannelEvents::closeNow() {
	std::unique_lock lock(mMutex);
	if (mClosedDelivered) return;
	// Set under the lock before the callback runs, so a second close, even from inside the
	// callback, returns early.
	mClosedDelivered = true;
	auto callback = std::move(mClosed);
	lock.unlock();
	if (callback) callback();
	reset();
	lock.lock();
	mPendingMessages.clear();
	mOpenPending = false;
}

void ChannelEvents::triggerError(string error) {
	post([error = std::move(error)](ChannelEvents &events) {
		std::unique_lock lock(events.mMutex);
		auto callback = events.mError;
		lock.unlock();
		if (callback) callback(error);
	});
}

void ChannelEvents::triggerMessage(message_variant message) {
	std::lock_guard lock(mMutex);
	mPendingMessages.push_back(std::move(message));
	// With a limit of 3, a fourth waiting message pushes out the first; 0 means no limit.
	if (const size_t limit = mPendingLimit; limit && mPendingMessages.size() > limit) {
		mPendingMessages.pop_front();
		return; // a flush is already posted
	}
	// Only the step from empty to one posts a flush: it also takes later arrivals, and if no
	// callback is set yet, setMessage posts another.
	if (mPendingMessages.size() == 1)
		post([](ChannelEvents &events) {
			std::unique_lock lock(events.mMutex);
			events.flushPending(lock);
		});
}

// Expects the lock held and returns with it held, but frees it around each callback. mMessage is
// read anew on each pass, so a replaced callback applies from the next message.
void ChannelEvents::flushPending(std::unique_lock<std::mutex> &lock) {
	while (mMessage && !mPendingMessages.empty()) {
		auto message = std::move(mPendingMessages.front());
		mPendingMessages.pop_front();
		auto callback = mMessage;
		lock.unlock();
		callback(std::move(message));
		lock.lock();
	}
}

void ChannelEvents::triggerBufferedAmountLow() {
	post([](ChannelEvents &events) {
		std::unique_lock lock(events.mMutex);
		auto callback = events.mBufferedAmountLow;
		lock.unlock();
		if (callback) callback();
	});
}

} // namespace rtc::impl
