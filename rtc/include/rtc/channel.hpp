#pragma once

#include "common.hpp"

#include <type_traits>

namespace rtc {

namespace impl {
class ChannelEvents;
}

// What data channels and tracks share: sending, state and the callbacks. Callbacks run on the
// peer connection's callback thread, one at a time and in the order of the events.
class RTC_CPP_EXPORT Channel {
public:
	virtual ~Channel();

	virtual void close() = 0;
	// True when the message went out at once, false when it was queued behind others.
	virtual bool send(message_variant data) = 0;
	virtual bool send(const byte *data, size_t size) = 0;

	virtual bool isOpen() const = 0;
	virtual bool isClosed() const = 0; // neither open nor connecting
	virtual size_t maxMessageSize() const;
	virtual size_t bufferedAmount() const;

	// A callback set after its event happened still runs once: onOpen on an open channel, and
	// onMessage for the messages that arrived while none was set.
	void onOpen(std::function<void()> callback);
	void onClosed(std::function<void()> callback);
	void onError(std::function<void(string error)> callback);

	void onMessage(std::function<void(message_variant data)> callback);
	void onMessage(std::function<void(binary data)> binaryCallback,
				   std::function<void(string data)> stringCallback);

	void onBufferedAmountLow(std::function<void()> callback);
	void setBufferedAmountLowThreshold(size_t amount);

	void resetCallbacks();

	template <typename Buffer> bool sendBuffer(const Buffer &buf);
	template <typename Iterator> bool sendBuffer(Iterator first, Iterator last);

protected:
	explicit Channel(shared_ptr<impl::ChannelEvents> events);
	impl::ChannelEvents &events() const { return *mEvents; }

private:
	shared_ptr<impl::ChannelEvents> mEvents;
};

namespace channel_detail {
// The bytes of a contiguous buffer: a string, a vector of bytes or of any trivial element.
template <typename Buffer> size_t ByteSize(const Buffer &buf) {
	using T = typename std::remove_pointer<decltype(buf.data())>::type;
	using E = typename std::conditional<std::is_void<T>::value, byte, T>::type;
	return buf.size() * sizeof(E);
}
} // namespace channel_detail

template <typename Buffer> bool Channel::sendBuffer(const Buffer &buf) {
	return send(reinterpret_cast<const byte *>(buf.data()), channel_detail::ByteSize(buf));
}

// One message of the buffers' contents, one after the other.
template <typename Iterator> bool Channel::sendBuffer(Iterator first, Iterator last) {
	size_t size = 0;
	for (auto it = first; it != last; ++it) size += channel_detail::ByteSize(*it);
	binary data;
	data.reserve(size);
	for (auto it = first; it != last; ++it) {
		const auto *bytes = reinterpret_cast<const byte *>(it->data());
		data.insert(data.end(), bytes, bytes + channel_detail::ByteSize(*it));
	}
	return send(std::move(data));
}

} // namespace rtc
