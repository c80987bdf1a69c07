#include "track.hpp"
#include "track_core.hpp"

namespace rtc {

Track::Track(shared_ptr<impl::TrackCore> core)
	: Channel(shared_ptr<impl::ChannelEvents>(core, &core->events())), mCore(std::move(core)) {}

Track::~Track() = default;

string Track::mid() const { return mCore->mid(); }
Description::Direction Track::direction() const { return mCore->description().direction(); }
Description::Media Track::description() const { return mCore->description(); }
void Track::setDescription(Description::Media description) {
	mCore->setDescription(std::move(description));
}

void Track::close() { mCore->close(); }
bool Track::send(message_variant data) { return mCore->send(std::move(data)); }
bool Track::send(const byte *data, size_t size) { return mCore->send(binary(data, data + size)); }
bool Track::isOpen() const { return mCore->isOpen(); }
bool Track::isClosed() const { return mCore->isClosed(); }
size_t Track::maxMessageSize() const { return DEFAULT_MTU - 12 - 8 - 40; } // RTP, UDP, IPv6 headers

void Track::onFrame(std::function<void(binary data, FrameInfo frame)> callback) {
	mCore->setFrameCallback(std::move(callback));
}

void Track::setMediaHandler(shared_ptr<MediaHandler> handler) {
	mCore->setMediaHandler(std::move(handler));
}
shared_ptr<MediaHandler> Track::getMediaHandler() { return mCore->mediaHandler(); }

} // namespace rtc
