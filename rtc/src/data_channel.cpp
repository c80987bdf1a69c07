#include "datachannel.hpp"
#include "data_channel_core.hpp"

namespace rtc {

DataChannel::DataChannel(shared_ptr<impl::DataChannelCore> core)
	: Channel(shared_ptr<impl::ChannelEvents>(core, &core->events())), mCore(std::move(core)) {}

// The connection keeps its channels until they close, so dropping the handle closes nothing.
DataChannel::~DataChannel() = default;

optional<uint16_t> DataChannel::stream() const { return mCore->stream(); }
optional<uint16_t> DataChannel::id() const { return mCore->stream(); }
string DataChannel::label() const { return mCore->label(); }
string DataChannel::protocol() const { return mCore->protocol(); }
Reliability DataChannel::reliability() const { return mCore->reliability(); }

void DataChannel::close() { mCore->close(); }
bool DataChannel::send(message_variant data) { return mCore->send(std::move(data)); }

bool DataChannel::send(const byte *data, size_t size) {
	return mCore->send(binary(data, data + size));
}

bool DataChannel::isOpen() const { return mCore->isOpen(); }
bool DataChannel::isClosed() const { return mCore->isClosed(); }
size_t DataChannel::maxMessageSize() const { return mCore->maxMessageSize(); }
size_t DataChannel::bufferedAmount() const { return mCore->bufferedAmount(); }

} // namespace rtc
