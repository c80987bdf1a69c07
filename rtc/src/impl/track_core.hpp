#pragma once

#include "channel_events.hpp"
#include "common.hpp"
#include "description.hpp"
#include "frameinfo.hpp"
#include "lifetime.hpp"
#include "message.hpp"

#include <atomic>

namespace rtc {
class MediaHandler;
}

namespace rtc::impl {

class PeerConnectionCore;

// A media section of the connection. The connection opens it once SRTP is keyed and the peer
// accepted the section; until then it is connecting and sends nothing. The handler chain runs in
// send() and receive() (track_media.cpp).
class TrackCore {
public:
	TrackCore(weak_ptr<PeerConnectionCore> pc, shared_ptr<ChannelEvents> events,
			  Description::Media description);

	ChannelEvents &events() const { return *mEvents; }
	string mid() const;
	Description::Media description() const;
	void setDescription(Description::Media description);

	void setMediaHandler(shared_ptr<MediaHandler> handler);
	void chainMediaHandler(shared_ptr<MediaHandler> handler);
	shared_ptr<MediaHandler> mediaHandler() const;
	void setFrameCallback(std::function<void(binary, FrameInfo)> callback);

	// Throws std::runtime_error when the track is not open.
	bool send(message_variant data);
	void receive(message_ptr message); // RTP or RTCP from the peer, decrypted
	bool requestKeyframe();
	bool requestBitrate(unsigned int bitrate);
	void open();
	void close();
	bool isOpen() const { return mState == State::Open; }
	bool isClosed() const { return mState == State::Closed; }

private:
	LifetimeToken mLifetime; // first, so that it goes last
	enum class State { Connecting, Open, Closed };
	static constexpr size_t kMaxPendingMedia = 256;

	weak_ptr<PeerConnectionCore> mPc;
	shared_ptr<ChannelEvents> mEvents;
	mutable std::mutex mMutex;
	Description::Media mDescription;
	shared_ptr<MediaHandler> mHandler;
	std::function<void(binary, FrameInfo)> mFrameCallback;
	std::atomic<State> mState = State::Connecting;
};

} // namespace rtc::impl
