#pragma once

#include "common.hpp"
#include "dtls_transport.hpp"
#include "ice_transport.hpp"
#include "lifetime.hpp"
#include "reliability.hpp"

#include <deque>
#include <map>
#include <set>

struct socket;
union sctp_sockstore;
struct sctp_rcvinfo;

namespace rtc::impl {

// SCTP over DTLS (RFC 8261) on usrsctp, one association. What usrsctp hands up is moved to the
// network thread before it is looked at, so the callbacks all run there; sending works from any
// thread and queues what the stack cannot take yet.
class SctpTransport : public std::enable_shared_from_this<SctpTransport> {
public:
	struct Callbacks {
		std::function<void()> connected;
		std::function<void()> closed; // association lost or shut down
		std::function<void(uint16_t stream, uint32_t ppid, binary data)> message;
		std::function<void(uint16_t stream)> incomingReset; // the remote side closed the stream
		std::function<void(uint16_t stream, size_t amount)> bufferedAmount;
	};

	struct Outgoing {
		uint16_t stream;
		uint32_t ppid;
		binary data;
		Reliability reliability;
	};

	// maxMessageSize: the largest message this side announced it takes; larger ones are dropped.
	static shared_ptr<SctpTransport> Create(shared_ptr<DtlsTransport> dtls,
											shared_ptr<IceTransport> ice, uint16_t localPort,
											uint16_t remotePort, size_t mtu, size_t maxMessageSize,
											Callbacks callbacks);
	~SctpTransport();

	void start();                               // connects; network thread
	void input(binary packet);                  // a packet from DTLS; network thread
	bool output(const byte *data, size_t size); // a packet from the stack to DTLS

	// True when the stack took it at once. Throws std::runtime_error when the association is gone,
	// std::invalid_argument when the message is larger than the send buffer can ever hold.
	bool send(Outgoing message);
	void resetStream(uint16_t stream); // after what is queued on the stream has gone
	size_t bufferedAmount(uint16_t stream) const;
	uint16_t maxStream() const;
	void stop(); // aborts the association and leaves the stack

private:
	LifetimeToken mLifetime; // first, so that it goes last
	SctpTransport(shared_ptr<DtlsTransport> dtls, shared_ptr<IceTransport> ice, uint16_t localPort,
				  uint16_t remotePort, size_t mtu, size_t maxMessageSize, Callbacks callbacks);

	static int OnReceive(struct socket *sock, union sctp_sockstore addr, void *data, size_t size,
						 struct sctp_rcvinfo info, int flags, void *id);
	static int OnSendSpace(struct socket *sock, uint32_t free, void *id);

	void handleMessage(uint16_t stream, uint32_t ppid, bool complete, binary data);
	void handleNotification(const binary &data);
	void flush();
	bool trySend(const Outgoing &message); // with mSendMutex held; false when the stack is full
	void doReset(uint16_t stream);

	shared_ptr<DtlsTransport> mDtls;
	shared_ptr<IceTransport> mIce;
	const uint16_t mLocalPort, mRemotePort;
	const size_t mMtu;
	const size_t mMaxMessageSize;
	Callbacks mCallbacks;
	uintptr_t mId = 0;
	struct socket *mSocket = nullptr;

	std::mutex mInputMutex; // a packet in the stack against stop(); taken before mSendMutex
	mutable std::mutex mSendMutex;
	std::deque<Outgoing> mQueue;
	std::map<uint16_t, size_t> mBuffered;
	std::set<uint16_t> mResetPending;
	bool mStopped = false;
	bool mConnected = false;
	uint16_t mMaxStream = 1023;

	// Messages delivered in pieces, by stream; one that grew too large is dropped to its end.
	struct Partial {
		binary data;
		bool dropping = false;
	};
	std::map<uint16_t, Partial> mPartial;
};

} // namespace rtc::impl
