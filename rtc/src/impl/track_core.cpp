/*
 * Keeps a track's description, handler and frame callback under one mutex and its state in an
 * atomic. The state moves from Connecting to Open to Closed, or straight to Closed, which is
 * final.
 */
#include "track_core.hpp"
#include "mediahandler.hpp"
#include "message.hpp"

namespace rtc::impl {

TrackCore::TrackCore(weak_ptr<PeerConnectionCore> pc, shared_ptr<ChannelEvents> events,
					 Description::Media description)
	: mPc(std::move(pc)), mEvents(std::move(events)), mDescription(std::move(description)) {
	// RTP and RTCP keep arriving whether or not anyone listens; only the latest wait.
	mEvents->setPendingLimit(kMaxPendingMedia);
}

string TrackCore::mid() const {
	std::lock_guard lock(mMutex);
	return mDescription.mid();
}

Description::Media TrackCore::description() const {
	std::lock_guard lock(mMutex);
	return mDescription;
}

void TrackCore::setDescription(Description::Media description) {
	{
		std::lock_guard lock(mMutex);
		if (description.mid() != mDescription.mid())
			throw std::invalid_argument("A track's description cannot change its mid");
		// Copied, not moved, because the handlers are given the argument after the lock is
		// released.
		mDescription = description;
	}
	if (auto handler = mediaHandler()) handler->mediaChain(description);
}

shared_ptr<MediaHandler> TrackCore::mediaHandler() const {
	std::lock_guard lock(mMutex);
	return mHandler;
}

void TrackCore::setFrameCallback(std::function<void(binary, FrameInfo)> callback) {
	std::lock_guard lock(mMutex);
	mFrameCallback = std::move(callback);
}

void TrackCore::open() {
	State expected = State::Connecting;
	// Succeeds from Connecting alone, so the open event fires once and never after close().
	if (mState.compare_exchange_strong(expected, State::Open)) mEvents->triggerOpen();
}

void TrackCore::close() {
	// The exchange returns the old state, so of several callers just the first one triggers the
	// event.
	if (mState.exchange(State::Closed) != State::Closed) mEvents->triggerClosed();
}

} // namespace rtc::impl
