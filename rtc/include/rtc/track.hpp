#pragma once

#include "channel.hpp"
#include "common.hpp"
#include "description.hpp"
#include "frameinfo.hpp"

namespace rtc {

class MediaHandler;

namespace impl {
class TrackCore;
}

class RTC_CPP_EXPORT Track final : public Channel {
public:
	// Made by PeerConnection::addTrack and for media sections of a remote description.
	explicit Track(shared_ptr<impl::TrackCore> core);
	~Track() override;

	string mid() const;
	Description::Direction direction() const;
	Description::Media description() const;
	void setDescription(Description::Media description);

	void close() override;
	// Sending runs the outgoing handler chain; without a handler the message must be RTP or RTCP
	// already. Nothing is buffered.
	bool send(message_variant data) override;
	bool send(const byte *data, size_t size) override;

	bool isOpen() const override;
	bool isClosed() const override;
	size_t maxMessageSize() const override;

	void onFrame(std::function<void(binary data, FrameInfo frame)> callback);

	bool requestKeyframe();
	bool requestBitrate(unsigned int bitrate);

	void setMediaHandler(shared_ptr<MediaHandler> handler);
	void chainMediaHandler(shared_ptr<MediaHandler> handler);
	shared_ptr<MediaHandler> getMediaHandler();

private:
	shared_ptr<impl::TrackCore> mCore;
};

} // namespace rtc
