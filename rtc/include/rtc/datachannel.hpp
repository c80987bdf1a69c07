#pragma once

#include "channel.hpp"
#include "common.hpp"
#include "reliability.hpp"

namespace rtc {

namespace impl {
class DataChannelCore;
}

class RTC_CPP_EXPORT DataChannel final : public Channel {
public:
	// Made by PeerConnection::createDataChannel and for channels the remote side opens.
	explicit DataChannel(shared_ptr<impl::DataChannelCore> core);
	~DataChannel() override;

	optional<uint16_t> stream() const; // the SCTP stream id, once assigned
	optional<uint16_t> id() const;     // same as stream()
	string label() const;
	string protocol() const;
	Reliability reliability() const;

	void close() override;
	// Throws std::runtime_error on a closed channel, std::invalid_argument when the message
	// exceeds maxMessageSize().
	bool send(message_variant data) override;
	bool send(const byte *data, size_t size) override;

	bool isOpen() const override;
	bool isClosed() const override;
	size_t maxMessageSize() const override;
	size_t bufferedAmount() const override;

private:
	shared_ptr<impl::DataChannelCore> mCore;
};

} // namespace rtc
