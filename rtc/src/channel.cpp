#include "channel.hpp"
#include "channel_events.hpp"

namespace rtc {

Channel::Channel(shared_ptr<impl::ChannelEvents> events) : mEvents(std::move(events)) {}
Channel::~Channel() = default;

size_t Channel::maxMessageSize() const { return 0; }
size_t Channel::bufferedAmount() const { return 0; }

void Channel::onOpen(std::function<void()> callback) { mEvents->setOpen(std::move(callback)); }
void Channel::onClosed(std::function<void()> callback) { mEvents->setClosed(std::move(callback)); }
void Channel::onError(std::function<void(string)> callback) {
	mEvents->setError(std::move(callback));
}

void Channel::onMessage(std::function<void(message_variant data)> callback) {
	mEvents->setMessage(std::move(callback));
}

void Channel::onMessage(std::function<void(binary data)> binaryCallback,
						std::function<void(string data)> stringCallback) {
	onMessage([binaryCallback = std::move(binaryCallback),
			   stringCallback = std::move(stringCallback)](message_variant data) {
		if (auto *text = std::get_if<string>(&data)) {
			if (stringCallback) stringCallback(std::move(*text));
		} else if (binaryCallback) {
			binaryCallback(std::move(std::get<binary>(data)));
		}
	});
}

void Channel::onBufferedAmountLow(std::function<void()> callback) {
	mEvents->setBufferedAmountLow(std::move(callback));
}

void Channel::setBufferedAmountLowThreshold(size_t amount) { mEvents->setLowThreshold(amount); }

void Channel::resetCallbacks() { mEvents->reset(); }

} // namespace rtc
