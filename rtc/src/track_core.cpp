#include "track_core.hpp"
#include "message.hpp"
#include "peer_connection_core.hpp"

#include <stdexcept>

namespace rtc::impl {

TrackCore::TrackCore(weak_ptr<PeerConnectionCore> pc, shared_ptr<ChannelEvents> events,
                     Description::Media description)
    : mPc(std::move(pc)), mEvents(std::move(events)), mDescription(std::move(description)) {}

string TrackCore::mid() const {
	std::lock_guard lock(mMutex);
	return mDescription.mid();
}

Description::Media TrackCore::description() const {
	std::lock_guard lock(mMutex);
	return mDescription;
}

void TrackCore::setDescription(Description::Media description) {
	std::lock_guard lock(mMutex);
	if (description.mid() != mDescription.mid())
		throw std::invalid_argument("A track's description cannot change its mid");
	mDescription = std::move(description);
}

void TrackCore::setMediaHandler(shared_ptr<MediaHandler> handler) {
	std::lock_guard lock(mMutex);
	mHandler = std::move(handler);
}

shared_ptr<MediaHandler> TrackCore::mediaHandler() const {
	std::lock_guard lock(mMutex);
	return mHandler;
}

void TrackCore::setFrameCallback(std::function<void(binary, FrameInfo)> callback) {
	std::lock_guard lock(mMutex);
	mFrameCallback = std::move(callback);
}

bool TrackCore::send(message_variant data) {
	if (mState != State::Open)
		throw std::runtime_error(mState == State::Closed ? "Track is closed" : "Track is not open");
	auto pc = mPc.lock();
	if (!pc)
		throw std::runtime_error("Track is closed");
	return pc->sendMedia(make_message(std::move(data)));
}

void TrackCore::open() {
	State expected = State::Connecting;
	if (mState.compare_exchange_strong(expected, State::Open))
		mEvents->triggerOpen();
}

void TrackCore::close() {
	if (mState.exchange(State::Closed) != State::Closed)
		mEvents->triggerClosed();
}

} // namespace rtc::impl
