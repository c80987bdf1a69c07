/*
 * Runs one data channel over an SCTP stream: opening handshake, message framing by PPID, and
 * closing. A negotiated channel opens in attach(); otherwise attach() sends an open request and
 * the channel opens when the acknowledgement reaches handleMessage. acceptRemote acknowledges a
 * request from the peer and opens at once. mState only moves forward, from Connecting to Open to
 * Closed, and its atomic changes decide which caller fires an event. mMutex guards the stream and
 * the transport pointer.
 */
#include "data_channel_core.hpp"
#include "log.hpp"

#include <arpa/inet.h>

#include <cstring>
#include <stdexcept>

namespace rtc::impl {

namespace {

// Channel types of the open request.
enum : uint8_t {
	kReliable = 0x00,
	kPartialRexmit = 0x01,
	kPartialTimed = 0x02,
	kUnorderedFlag = 0x80,
};

// Message type 1 byte, channel type 1, priority 2, parameter 4, label length 2, protocol length 2;
// the two texts follow.
constexpr size_t kOpenHeaderSize = 12;

// Network byte order: 0x1234 is stored as 0x12, 0x34.
void PutU16(binary &out, size_t offset, uint16_t value) {
	out[offset] = byte(value >> 8);
	out[offset + 1] = byte(value & 0xFF);
}

void PutU32(binary &out, size_t offset, uint32_t value) {
	for (int i = 0; i < 4; ++i) out[offset + i] = byte((value >> (24 - 8 * i)) & 0xFF);
}

uint16_t GetU16(const binary &in, size_t offset) {
	return static_cast<uint16_t>(std::to_integer<unsigned>(in[offset]) << 8 |
								 std::to_integer<unsigned>(in[offset + 1]));
}

uint32_t GetU32(const binary &in, size_t offset) {
	uint32_t value = 0;
	for (int i = 0; i < 4; ++i) value = value << 8 | std::to_integer<uint32_t>(in[offset + i]);
	return value;
}

} // namespace

binary EncodeOpenRequest(const ChannelOpenRequest &request) {
	binary out(kOpenHeaderSize + request.label.size() + request.protocol.size());
	const auto &r = request.reliability;
	uint8_t type = kReliable;
	uint32_t parameter = 0;
	if (r.maxRetransmits) {
		type = kPartialRexmit;
		parameter = *r.maxRetransmits;
	} else if (r.maxPacketLifeTime) {
		type = kPartialTimed;
		parameter = static_cast<uint32_t>(r.maxPacketLifeTime->count());
	}
	if (r.unordered) type |= kUnorderedFlag;
	out[0] = byte(kOpenRequest);
	out[1] = byte(type);
	PutU16(out, 2, 0); // priority
	PutU32(out, 4, parameter);
	PutU16(out, 8, static_cast<uint16_t>(request.label.size()));
	PutU16(out, 10, static_cast<uint16_t>(request.protocol.size()));
	std::memcpy(out.data() + kOpenHeaderSize, request.label.data(), request.label.size());
	std::memcpy(out.data() + kOpenHeaderSize + request.label.size(), request.protocol.data(),
				request.protocol.size());
	return out;
}

optional<ChannelOpenRequest> DecodeOpenRequest(const binary &message) {
	if (message.size() < kOpenHeaderSize || std::to_integer<uint8_t>(message[0]) != kOpenRequest)
		return nullopt;
	const uint8_t type = std::to_integer<uint8_t>(message[1]);
	const uint32_t parameter = GetU32(message, 4);
	const size_t labelSize = GetU16(message, 8), protocolSize = GetU16(message, 10);
	// A label of 5 bytes and a protocol of 3 need 20 bytes in all; further bytes after them are
	// ignored.
	if (kOpenHeaderSize + labelSize + protocolSize > message.size()) return nullopt;
	ChannelOpenRequest request;
	const auto *text = reinterpret_cast<const char *>(message.data()) + kOpenHeaderSize;
	request.label.assign(text, labelSize);
	request.protocol.assign(text + labelSize, protocolSize);
	request.reliability.unordered = type & kUnorderedFlag;
	// Masking off the flag leaves the base type, so 0x82 is handled as kPartialTimed.
	switch (type & ~kUnorderedFlag) {
	case kReliable: break;
	case kPartialRexmit: request.reliability.maxRetransmits = parameter; break;
	case kPartialTimed:
		request.reliability.maxPacketLifeTime = std::chrono::milliseconds(parameter);
		break;
	default: return nullopt;
	}
	return request;
}

DataChannelCore::DataChannelCore(shared_ptr<ChannelEvents> events, string label, string protocol,
								 Reliability reliability, bool negotiated)
	: mEvents(std::move(events)), mLabel(std::move(label)), mProtocol(std::move(protocol)),
	  mReliability(std::move(reliability)), mNegotiated(negotiated) {
	// The deprecated form, when it is the only one given.
	if (!mReliability.maxRetransmits && !mReliability.maxPacketLifeTime) {
		Reliability &r = mReliability;
		// The variant must hold the kind that type names, otherwise the setting is ignored. A
		// negative count is raised to 0, so -1 acts as zero retransmits.
		if (r.type == Reliability::Type::Rexmit && std::holds_alternative<int>(r.rexmit))
			r.maxRetransmits = static_cast<unsigned>(std::max(0, std::get<int>(r.rexmit)));
		else if (r.type == Reliability::Type::Timed &&
				 std::holds_alternative<std::chrono::milliseconds>(r.rexmit))
			r.maxPacketLifeTime = std::get<std::chrono::milliseconds>(r.rexmit);
	}
	// The open request has one type and one parameter, so it cannot carry both limits.
	if (mReliability.maxRetransmits && mReliability.maxPacketLifeTime)
		throw std::invalid_argument("maxRetransmits and maxPacketLifeTime exclude each other");
}

optional<uint16_t> DataChannelCore::stream() const {
	std::lock_guard lock(mMutex);
	return mStream;
}

void DataChannelCore::assignStream(uint16_t stream) {
	std::lock_guard lock(mMutex);
	mStream = stream;
}

// Takes both values in one locked step, so callers can use the transport after mMutex is released.
// The pointer is null once the transport is gone.
std::pair<shared_ptr<SctpTransport>, optional<uint16_t>> DataChannelCore::link() const {
	std::lock_guard lock(mMutex);
	return {mSctp.lock(), mStream};
}

// A channel that is not negotiated needs its stream assigned before this call, since the open
// request is sent on it.
void DataChannelCore::attach(shared_ptr<SctpTransport> sctp) {
	{
		std::lock_guard lock(mMutex);
		mSctp = sctp;
	}
	// A channel closed before the transport was ready stays closed.
	if (mState != State::Connecting) return;
	if (mNegotiated) {
		open();
		return;
	}
	ChannelOpenRequest request{mLabel, mProtocol, mReliability};
	try {
		sctp->send({*stream(), PpidControl, EncodeOpenRequest(request), {}});
	} catch (const std::exception &e) {
		RTC_LOG(Warning) << "Data channel \"" << mLabel << "\" cannot open: " << e.what();
	}
}

void DataChannelCore::acceptRemote(shared_ptr<SctpTransport> sctp) {
	{
		std::lock_guard lock(mMutex);
		mSctp = sctp;
	}
	try {
		// send() refuses data until open(), so the acknowledgement is handed to the transport
		// before any message from this side.
		sctp->send({*stream(), PpidControl, binary{byte(kOpenAck)}, {}});
	} catch (const std::exception &e) {
		RTC_LOG(Warning) << "Data channel \"" << mLabel
						 << "\" cannot be acknowledged: " << e.what();
	}
	open();
}

void DataChannelCore::open() {
	State expected = State::Connecting;
	// The exchange succeeds only from Connecting, so a repeated acknowledgement fires no second
	// event and a closed channel stays closed.
	if (mState.compare_exchange_strong(expected, State::Open)) mEvents->triggerOpen();
}

void DataChannelCore::handleMessage(uint32_t ppid, binary data) {
	switch (ppid) {
	case PpidControl:
		if (!data.empty() && std::to_integer<uint8_t>(data[0]) == kOpenAck) open();
		return;
	case PpidString:
	case PpidStringPartial:
		mEvents->triggerMessage(string(reinterpret_cast<const char *>(data.data()), data.size()));
		return;
	case PpidStringEmpty: mEvents->triggerMessage(string()); return;
	case PpidBinary:
	case PpidBinaryPartial: mEvents->triggerMessage(std::move(data)); return;
	case PpidBinaryEmpty: mEvents->triggerMessage(binary()); return;
	default: RTC_LOG(Debug) << "Data channel \"" << mLabel << "\": unknown PPID " << ppid; return;
	}
}

// True only for the first caller, so close() and handleTransportClosed() can race and still fire
// one closed event.
bool DataChannelCore::markClosed() {
	State previous = mState.exchange(State::Closed);
	return previous != State::Closed;
}

// Closing is both directions: the remote reset is answered with ours.
void DataChannelCore::handleRemoteReset() { close(); }

void DataChannelCore::handleTransportClosed() {
	if (markClosed()) mEvents->triggerClosed();
}

void DataChannelCore::handleBufferedAmount(size_t amount) {
	const size_t previous = mLastBuffered.exchange(amount);
	const size_t threshold = mEvents->lowThreshold();
	// Fires only on a downward crossing: with a threshold of 1000, 1500 to 800 fires but 800 to
	// 500 does not.
	if (previous > threshold && amount <= threshold) mEvents->triggerBufferedAmountLow();
}

bool DataChannelCore::send(message_variant data) {
	if (mState != State::Open)
		throw std::runtime_error(mState == State::Closed ? "DataChannel is closed"
														 : "DataChannel is not open yet");
	const bool text = std::holds_alternative<string>(data);
	binary payload;
	if (text) {
		const auto &s = std::get<string>(data);
		const auto *bytes = reinterpret_cast<const byte *>(s.data());
		payload.assign(bytes, bytes + s.size());
	} else {
		payload = std::move(std::get<binary>(data));
	}
	// Checked before the placeholder byte is added, so an empty message passes under any limit.
	if (payload.size() > mMaxMessageSize)
		throw std::invalid_argument("Message size " + std::to_string(payload.size()) +
									" exceeds the limit of " + std::to_string(mMaxMessageSize));
	uint32_t ppid = text ? PpidString : PpidBinary;
	if (payload.empty()) {
		// SCTP cannot carry an empty message: one byte stands for it, marked by its own PPID.
		payload.push_back(byte(0));
		ppid = text ? PpidStringEmpty : PpidBinaryEmpty;
	}
	const auto [sctp, id] = link();
	if (!sctp || !id) throw std::runtime_error("DataChannel is closed");
	const bool sent = sctp->send({*id, ppid, std::move(payload), mReliability});
	// Recording the amount now lets handleBufferedAmount see the later fall; the previous value
	// could otherwise still be 0 and no crossing would be noticed.
	if (!sent) mLastBuffered = sctp->bufferedAmount(*id);
	return sent;
}

void DataChannelCore::close() {
	// Marking first means that a peer's reset in answer to ours, arriving through
	// handleRemoteReset, ends here instead of resetting again.
	if (!markClosed()) return;
	const auto [sctp, id] = link();
	// Without a stream or transport there is nothing to reset, but the closed event still goes
	// out.
	if (sctp && id) sctp->resetStream(*id);
	mEvents->triggerClosed();
}

size_t DataChannelCore::bufferedAmount() const {
	const auto [sctp, id] = link();
	return sctp && id ? sctp->bufferedAmount(*id) : 0;
}

} // namespace rtc::impl
