/*
 * Links media handlers into a list and walks it for a track. The chain calls first take a snapshot
 * with chain(), so no mNextMutex is held while a handler runs and a handler may change the links.
 */
#include "mediahandler.hpp"

namespace rtc {

MediaHandler::MediaHandler() = default;
MediaHandler::~MediaHandler() = default;

// The defaults leave messages untouched, so a subclass overrides just what it needs.
void MediaHandler::media(const Description::Media &) {}
void MediaHandler::incoming(message_vector &, const message_callback &) {}
void MediaHandler::outgoing(message_vector &, const message_callback &) {}

// Passes the request down the chain until an override answers it; past the tail the result is
// false.
bool MediaHandler::requestKeyframe(const message_callback &send) {
	auto successor = next();
	return successor && successor->requestKeyframe(send);
}

bool MediaHandler::requestBitrate(unsigned int bitrate, const message_callback &send) {
	auto successor = next();
	return successor && successor->requestBitrate(bitrate, send);
}

// A handler already in this chain must not be added again: the links would form a ring and last()
// would never end.
void MediaHandler::addToChain(shared_ptr<MediaHandler> handler) {
	last()->setNext(std::move(handler));
}

void MediaHandler::setNext(shared_ptr<MediaHandler> handler) {
	std::lock_guard lock(mNextMutex);
	mNext = std::move(handler);
}

shared_ptr<MediaHandler> MediaHandler::next() {
	std::lock_guard lock(mNextMutex);
	return mNext;
}

shared_ptr<const MediaHandler> MediaHandler::next() const {
	std::lock_guard lock(mNextMutex);
	return mNext;
}

shared_ptr<MediaHandler> MediaHandler::last() {
	// Needs the handler to be owned by a shared_ptr; otherwise this throws std::bad_weak_ptr.
	shared_ptr<MediaHandler> handler = shared_from_this();
	while (auto successor = handler->next()) handler = std::move(successor);
	return handler;
}

shared_ptr<const MediaHandler> MediaHandler::last() const {
	shared_ptr<const MediaHandler> handler = shared_from_this();
	while (auto successor = handler->next()) handler = std::move(successor);
	return handler;
}

std::vector<shared_ptr<MediaHandler>> MediaHandler::chain() {
	std::vector<shared_ptr<MediaHandler>> handlers{shared_from_this()};
	while (auto successor = handlers.back()->next()) handlers.push_back(std::move(successor));
	return handlers;
}

void MediaHandler::mediaChain(const Description::Media &desc) {
	for (auto &handler : chain()) handler->media(desc);
}

void MediaHandler::incomingChain(message_vector &messages, const message_callback &send) {
	auto handlers = chain();
	// Tail to head, the reverse of outgoingChain(): for A, B, C arriving messages see C, B, A.
	for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) (*it)->incoming(messages, send);
}

void MediaHandler::outgoingChain(message_vector &messages, const message_callback &send) {
	for (auto &handler : chain()) handler->outgoing(messages, send);
}

} // namespace rtc
