#pragma once

#include "channel_events.hpp"
#include "common.hpp"
#include "description.hpp"
#include "frameinfo.hpp"

#include <atomic>

namespace rtc {
class MediaHandler;
}

namespace rtc::impl {

class PeerConnectionCore;

// A media section of the connection. The media path (SRTP sessions keyed from DTLS, the handler
// chain) meets the connection in PeerConnectionCore::sendMedia and ::handleMedia; until a track is
// opened by it, the track is connecting and sends nothing.
class TrackCore {
public:
	TrackCore(weak_ptr<PeerConnectionCore> pc, shared_ptr<ChannelEvents> events,
	          Description::Media description);

	ChannelEvents &events() const { return *mEvents; }
	string mid() const;
	Description::Media description() const;
	void setDescription(Description::Media description);

	void setMediaHandler(shared_ptr<MediaHandler> handler);
	shared_ptr<MediaHandler> mediaHandler() const;
	void setFrameCallback(std::function<void(binary, FrameInfo)> callback);

	// Throws std::runtime_error when the track is not open.
	bool send(message_variant data);
	void open();
	void close();
	bool isOpen() const { return mState == State::Open; }
	bool isClosed() const { return mState == State::Closed; }

private:
	enum class State { Connecting, Open, Closed };

	weak_ptr<PeerConnectionCore> mPc;
	shared_ptr<ChannelEvents> mEvents;
	mutable std::mutex mMutex;
	Description::Media mDescription;
	shared_ptr<MediaHandler> mHandler;
	std::function<void(binary, FrameInfo)> mFrameCallback;
	std::atomic<State> mState = State::Connecting;
};

} // namespace rtc::impl
