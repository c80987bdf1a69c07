// A track's media path: what it sends runs the handler chain from head to tail and goes out
// protected; what arrives runs the chain from tail to head and what is left reaches onMessage.
#include "log.hpp"
#include "mediahandler.hpp"
#include "peer_connection_core.hpp"
#include "track.hpp"
#include "track_core.hpp"

#include <stdexcept>

namespace rtc {

namespace impl {

namespace {

// A handler's way to the peer that skips the chain: retransmissions, reports, feedback.
message_callback DirectSender(const shared_ptr<PeerConnectionCore> &pc) {
	return [weak = weak_ptr<PeerConnectionCore>(pc)](message_ptr message) {
		if (auto pc = weak.lock()) pc->sendMedia(std::move(message));
	};
}

} // namespace

// Handlers learn the track's media when they join it, and again when it changes (setDescription);
// they are called without the track's lock held.
void TrackCore::setMediaHandler(shared_ptr<MediaHandler> handler) {
	Description::Media media = description();
	{
		std::lock_guard lock(mMutex);
		mHandler = handler;
	}
	if (handler) handler->mediaChain(media);
}

void TrackCore::chainMediaHandler(shared_ptr<MediaHandler> handler) {
	if (!handler) return;
	Description::Media media = description();
	{
		std::lock_guard lock(mMutex);
		if (mHandler)
			mHandler->addToChain(handler);
		else
			mHandler = handler;
	}
	handler->mediaChain(media);
}

bool TrackCore::send(message_variant data) {
	if (mState != State::Open)
		throw std::runtime_error(mState == State::Closed ? "Track is closed" : "Track is not open");
	auto pc = mPc.lock();
	if (!pc) throw std::runtime_error("Track is closed");
	message_vector messages{make_message(std::move(data))};
	if (auto handler = mediaHandler()) handler->outgoingChain(messages, DirectSender(pc));
	bool sent = true;
	for (auto &message : messages)
		if (message) sent = pc->sendMedia(message) && sent;
	return sent;
}

void TrackCore::receive(message_ptr message) {
	if (mState != State::Open) return;
	message_vector messages{std::move(message)};
	if (auto handler = mediaHandler()) {
		auto pc = mPc.lock();
		if (!pc) return;
		try {
			handler->incomingChain(messages, DirectSender(pc));
		} catch (const std::exception &e) {
			RTC_LOG(Error) << "Media handler threw on incoming traffic: " << e.what();
			return;
		}
	}
	for (auto &m : messages)
		if (m) mEvents->triggerMessage(binary(std::move(*m)));
}

bool TrackCore::requestKeyframe() {
	auto handler = mediaHandler();
	auto pc = mPc.lock();
	return handler && pc && handler->requestKeyframe(DirectSender(pc));
}

bool TrackCore::requestBitrate(unsigned int bitrate) {
	auto handler = mediaHandler();
	auto pc = mPc.lock();
	return handler && pc && handler->requestBitrate(bitrate, DirectSender(pc));
}

} // namespace impl

bool Track::requestKeyframe() { return mCore->requestKeyframe(); }
bool Track::requestBitrate(unsigned int bitrate) { return mCore->requestBitrate(bitrate); }
void Track::chainMediaHandler(shared_ptr<MediaHandler> handler) {
	mCore->chainMediaHandler(std::move(handler));
}

} // namespace rtc
