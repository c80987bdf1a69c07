#pragma once

#include "channel_events.hpp"
#include "common.hpp"
#include "lifetime.hpp"
#include "reliability.hpp"
#include "sctp_transport.hpp"

#include <atomic>

namespace rtc::impl {

// Payload protocol identifiers of WebRTC data channels (RFC 8831).
enum Ppid : uint32_t {
	PpidControl = 50,
	PpidString = 51,
	PpidBinaryPartial = 52,
	PpidBinary = 53,
	PpidStringPartial = 54,
	PpidStringEmpty = 56,
	PpidBinaryEmpty = 57,
};

// Messages of the data-channel establishment protocol (RFC 8832).
struct ChannelOpenRequest {
	string label, protocol;
	Reliability reliability;
};
binary EncodeOpenRequest(const ChannelOpenRequest &request);
optional<ChannelOpenRequest> DecodeOpenRequest(const binary &message);
inline constexpr uint8_t kOpenRequest = 0x03, kOpenAck = 0x02;

// One data channel over the association: establishment, sending with its reliability, closing by
// stream reset. Its state lives here; DataChannel is the user's handle on it.
class DataChannelCore {
public:
	enum class State { Connecting, Open, Closed };

	DataChannelCore(shared_ptr<ChannelEvents> events, string label, string protocol,
					Reliability reliability, bool negotiated);

	ChannelEvents &events() const { return *mEvents; }
	string label() const { return mLabel; }
	string protocol() const { return mProtocol; }
	Reliability reliability() const { return mReliability; }
	bool negotiated() const { return mNegotiated; }

	optional<uint16_t> stream() const;
	void assignStream(uint16_t stream);

	// The association is up: an in-band channel sends its open request, a negotiated one opens.
	void attach(shared_ptr<SctpTransport> sctp);
	// A channel the remote side opened: acknowledge it and open.
	void acceptRemote(shared_ptr<SctpTransport> sctp);

	void handleMessage(uint32_t ppid, binary data);
	void handleRemoteReset(); // the remote side closed its direction
	void handleTransportClosed();
	void handleBufferedAmount(size_t amount);

	bool send(message_variant data);
	void close();
	bool isOpen() const { return mState == State::Open; }
	bool isClosed() const { return mState == State::Closed; }
	size_t bufferedAmount() const;
	void setMaxMessageSize(size_t size) { mMaxMessageSize = size; }
	size_t maxMessageSize() const { return mMaxMessageSize; }

private:
	LifetimeToken mLifetime; // first, so that it goes last
	void open();
	bool markClosed(); // true for the call that closed it
	std::pair<shared_ptr<SctpTransport>, optional<uint16_t>> link() const;

	shared_ptr<ChannelEvents> mEvents;
	const string mLabel, mProtocol;
	Reliability mReliability;
	const bool mNegotiated;

	mutable std::mutex mMutex;
	optional<uint16_t> mStream;
	weak_ptr<SctpTransport> mSctp;
	std::atomic<State> mState = State::Connecting;
	std::atomic<size_t> mLastBuffered = 0;
	std::atomic<size_t> mMaxMessageSize = DEFAULT_REMOTE_MAX_MESSAGE_SIZE;
};

} // namespace rtc::impl
