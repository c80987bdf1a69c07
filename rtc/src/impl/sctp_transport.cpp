/*
 * Runs one usrsctp association from connect to abort. start() opens the socket, input() feeds it
 * packets from DTLS, and what comes out of it reaches handleMessage() or handleNotification() as
 * tasks posted through mIce. On the way out, send() hands a message straight to the stack or
 * appends it to mQueue, which flush() drains when the stack reports room or has run dry.
 * mSendMutex guards the socket, the queue and the counters. Where both locks are needed,
 * mInputMutex is taken first.
 */
#include "sctp_transport.hpp"
#include "log.hpp"
#include "sctp_stack.hpp"

#include <usrsctp.h>

#include <arpa/inet.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace rtc::impl {

namespace {

constexpr size_t kDtlsOverhead = 48 + 37; // IP and UDP, plus a DTLS record around the packet
constexpr uint16_t kStreams = 1024;
constexpr int kSendBuffer = 1024 * 1024;

// The size handed to usrsctp is that of T, so the value must have the exact type the option
// expects; that is why callers write int(1).
template <typename T> void SetOption(struct socket *sock, int level, int name, const T &value) {
	if (usrsctp_setsockopt(sock, level, name, &value, sizeof(value)) != 0)
		throw std::runtime_error("SCTP: setsockopt " + std::to_string(name) +
								 " failed: " + std::strerror(errno));
}

} // namespace

shared_ptr<SctpTransport> SctpTransport::Create(shared_ptr<DtlsTransport> dtls,
												shared_ptr<IceTransport> ice, uint16_t localPort,
												uint16_t remotePort, size_t mtu,
												size_t maxMessageSize, Callbacks callbacks) {
	shared_ptr<SctpTransport> transport(new SctpTransport(std::move(dtls), std::move(ice),
														  localPort, remotePort, mtu,
														  maxMessageSize, std::move(callbacks)));
	// Registration takes a shared_ptr, so it has to wait until the constructor is done. The id it
	// gives is what start() hands to usrsctp in place of a pointer.
	transport->mId = SctpStack::Register(transport);
	return transport;
}

SctpTransport::SctpTransport(shared_ptr<DtlsTransport> dtls, shared_ptr<IceTransport> ice,
							 uint16_t localPort, uint16_t remotePort, size_t mtu,
							 size_t maxMessageSize, Callbacks callbacks)
	: mDtls(std::move(dtls)), mIce(std::move(ice)), mLocalPort(localPort), mRemotePort(remotePort),
	  mMtu(mtu), mMaxMessageSize(maxMessageSize), mCallbacks(std::move(callbacks)) {
	// Paired with one Release(), made by stop() or, if that never ran, by the destructor.
	SctpStack::Acquire();
}

SctpTransport::~SctpTransport() {
	// stop() released the socket and the stack; a transport never started still holds the stack.
	std::lock_guard lock(mSendMutex);
	if (!mStopped) {
		SctpStack::Unregister(mId);
		SctpStack::Release();
	}
}

// Sets the options before connecting and does not wait for the handshake: success shows up later
// as SCTP_COMM_UP. A second call, or one after stop(), does nothing.
void SctpTransport::start() {
	std::lock_guard lock(mSendMutex);
	if (mStopped || mSocket) return;
	// The id travels through usrsctp as an opaque pointer and is never dereferenced here.
	// OnReceive and OnSendSpace turn it back into a transport with SctpStack::Find and cope with
	// finding none.
	void *id = reinterpret_cast<void *>(mId);
	usrsctp_register_address(id);
	mSocket =
		usrsctp_socket(AF_CONN, SOCK_STREAM, IPPROTO_SCTP, OnReceive, OnSendSpace, 256 * 1024, id);
	if (!mSocket) throw std::runtime_error(string("SCTP: socket failed: ") + std::strerror(errno));
	// A blocking connect would wait for the handshake with mSendMutex held, while input() needs
	// that mutex to let the handshake packets in. trySend() also relies on EWOULDBLOCK instead of
	// waiting for room.
	usrsctp_set_non_blocking(mSocket, 1);

	SetOption(mSocket, IPPROTO_SCTP, SCTP_RECVRCVINFO, int(1));
	// Turns off Nagle's algorithm, so small messages are not held back to be bundled.
	SetOption(mSocket, IPPROTO_SCTP, SCTP_NODELAY, int(1));
	// Without this the SCTP_RESET_STREAMS request in doReset() would be refused.
	SetOption(mSocket, IPPROTO_SCTP, SCTP_ENABLE_STREAM_RESET,
			  sctp_assoc_value{SCTP_ALL_ASSOC, SCTP_ENABLE_RESET_STREAM_REQ});
	sctp_initmsg init{};
	init.sinit_num_ostreams = kStreams;
	init.sinit_max_instreams = kStreams;
	SetOption(mSocket, IPPROTO_SCTP, SCTP_INITMSG, init);
	// Each kind of notification has to be switched on by itself. Without SCTP_ASSOC_CHANGE, for
	// instance, mConnected would never become true and send() would queue for good.
	for (const uint16_t type : {SCTP_ASSOC_CHANGE, SCTP_SENDER_DRY_EVENT, SCTP_STREAM_RESET_EVENT,
								SCTP_STREAM_CHANGE_EVENT}) {
		sctp_event event{};
		event.se_assoc_id = SCTP_ALL_ASSOC;
		event.se_on = 1;
		event.se_type = type;
		SetOption(mSocket, IPPROTO_SCTP, SCTP_EVENT, event);
	}
	// The packet size is fixed instead of probed: an mMtu of 1280 leaves 1280 - 85 = 1195 bytes.
	sctp_paddrparams params{};
	params.spp_flags = SPP_PMTUD_DISABLE;
	params.spp_pathmtu = static_cast<uint32_t>(mMtu - kDtlsOverhead);
	SetOption(mSocket, IPPROTO_SCTP, SCTP_PEER_ADDR_PARAMS, params);
	SetOption(mSocket, SOL_SOCKET, SO_SNDBUF, kSendBuffer);
	SetOption(mSocket, SOL_SOCKET, SO_RCVBUF, int(1024 * 1024));

	sockaddr_conn local{};
	local.sconn_family = AF_CONN;
	local.sconn_port = htons(mLocalPort);
	local.sconn_addr = id;
	if (usrsctp_bind(mSocket, reinterpret_cast<sockaddr *>(&local), sizeof(local)) != 0)
		throw std::runtime_error(string("SCTP: bind failed: ") + std::strerror(errno));
	// Both ends carry the same id as their address and differ in the port alone. input() passes
	// that id too, which is how the stack matches a packet to this socket.
	sockaddr_conn remote = local;
	remote.sconn_port = htons(mRemotePort);
	// On a non-blocking socket EINPROGRESS is the normal answer and means the handshake has begun.
	if (usrsctp_connect(mSocket, reinterpret_cast<sockaddr *>(&remote), sizeof(remote)) != 0 &&
		errno != EINPROGRESS)
		throw std::runtime_error(string("SCTP: connect failed: ") + std::strerror(errno));
}

void SctpTransport::input(binary packet) {
	// Held through the stack's input, so that stop() cannot shut the stack down under it.
	std::lock_guard inputLock(mInputMutex);
	{
		// Held for the check alone, so that senders need not wait while the stack works through
		// the packet. The answer stays true afterwards because stop() needs mInputMutex before it
		// can change it.
		std::lock_guard lock(mSendMutex);
		if (mStopped || !mSocket) return;
	}
	usrsctp_conninput(reinterpret_cast<void *>(mId), packet.data(), packet.size(), 0);
}

bool SctpTransport::output(const byte *data, size_t size) { return mDtls->send(data, size); }

int SctpTransport::OnReceive(struct socket *, union sctp_sockstore, void *data, size_t size,
							 struct sctp_rcvinfo info, int flags, void *id) {
	auto transport = SctpStack::Find(reinterpret_cast<uintptr_t>(id));
	// A call without data carries no message; it tells that the association has ended.
	if (!data) {
		if (transport)
			transport->mIce->post([weak = transport->weak_from_this()] {
				if (auto self = weak.lock(); self && self->mCallbacks.closed)
					self->mCallbacks.closed();
			});
		return 1;
	}
	if (transport) {
		const auto *bytes = static_cast<const byte *>(data);
		// The posted task runs after the stack's buffer has been freed below, so it needs its own
		// copy.
		binary copy(bytes, bytes + size);
		const bool notification = flags & MSG_NOTIFICATION;
		// Without MSG_EOR this is one piece of a longer message and more will follow.
		const bool complete = flags & MSG_EOR;
		const uint16_t stream = info.rcv_sid;
		const uint32_t ppid = ntohl(info.rcv_ppid);
		// The task holds a weak pointer, so waiting work does not keep the transport alive; if it
		// is gone by then, the data is dropped.
		transport->mIce->post([weak = transport->weak_from_this(), copy = std::move(copy),
							   notification, complete, stream, ppid]() mutable {
			auto self = weak.lock();
			if (!self) return;
			if (notification)
				self->handleNotification(copy);
			else
				self->handleMessage(stream, ppid, complete, std::move(copy));
		});
	}
	// usrsctp leaves the buffer to the callback, so it is freed even when no transport was found.
	std::free(data);
	return 1;
}

// flush() takes mSendMutex and calls into the stack again, so it is posted instead of being run
// inside the stack's own callback.
int SctpTransport::OnSendSpace(struct socket *, uint32_t, void *id) {
	if (auto transport = SctpStack::Find(reinterpret_cast<uintptr_t>(id)))
		transport->mIce->post([weak = transport->weak_from_this()] {
			if (auto self = weak.lock()) self->flush();
		});
	return 0;
}

// Joins the pieces of a message per stream and delivers it when the last one is in. With a limit
// of 100, pieces of 60 and 50 bytes make 110: the stored 60 are thrown away and the stream keeps
// dropping up to and including the piece marked complete. Exactly 100 bytes still pass.
void SctpTransport::handleMessage(uint16_t stream, uint32_t ppid, bool complete, binary data) {
	auto &partial = mPartial[stream];
	if (partial.dropping || partial.data.size() + data.size() > mMaxMessageSize) {
		// Dropped whole: what is left of it must not pass for a message of its own.
		if (!partial.dropping)
			RTC_LOG(Warning) << "SCTP: message on stream " << stream << " too large, dropped";
		if (complete)
			mPartial.erase(stream);
		else
			partial = Partial{{}, true};
		return;
	}
	if (!complete) {
		partial.data.insert(partial.data.end(), data.begin(), data.end());
		return;
	}
	// A message that came in one piece skips this and is passed on without another copy.
	if (!partial.data.empty()) {
		partial.data.insert(partial.data.end(), data.begin(), data.end());
		data = std::move(partial.data);
	}
	// Ends the life of the reference partial, so its data must have been moved out by now.
	mPartial.erase(stream);
	if (mCallbacks.message) mCallbacks.message(stream, ppid, std::move(data));
}

void SctpTransport::handleNotification(const binary &data) {
	if (data.size() < sizeof(sctp_notification::sn_header)) return;
	sctp_notification notification{};
	// Copied into a zeroed union: fields beyond a short notification read as zero, and a long one
	// is cut to the union's size.
	std::memcpy(&notification, data.data(), std::min(data.size(), sizeof(notification)));
	switch (notification.sn_header.sn_type) {
	case SCTP_ASSOC_CHANGE: {
		const auto &change = notification.sn_assoc_change;
		if (change.sac_state == SCTP_COMM_UP) {
			{
				// The lock ends before the callback runs, since the callback may call send() or
				// maxStream(), which take the same mutex.
				std::lock_guard lock(mSendMutex);
				mConnected = true;
				// Ids start at 0 and a channel uses the same id both ways, so the smaller count
				// decides: 1024 out and 256 in give 255.
				if (change.sac_outbound_streams > 0)
					mMaxStream = static_cast<uint16_t>(
						std::min(change.sac_outbound_streams, change.sac_inbound_streams) - 1);
			}
			if (mCallbacks.connected) mCallbacks.connected();
		} else if (change.sac_state == SCTP_COMM_LOST || change.sac_state == SCTP_SHUTDOWN_COMP ||
				   change.sac_state == SCTP_CANT_STR_ASSOC) {
			{
				std::lock_guard lock(mSendMutex);
				mConnected = false;
			}
			if (mCallbacks.closed) mCallbacks.closed();
		}
		break;
	}
	case SCTP_SENDER_DRY_EVENT: flush(); break;
	case SCTP_STREAM_RESET_EVENT: {
		const auto &reset = notification.sn_strreset_event;
		if (reset.strreset_flags & (SCTP_STREAM_RESET_DENIED | SCTP_STREAM_RESET_FAILED)) break;
		// Passes on resets of the peer's outgoing streams; the outcome of this side's own resets
		// is not reported.
		if (!(reset.strreset_flags & SCTP_STREAM_RESET_INCOMING_SSN)) break;
		const size_t header = offsetof(sctp_stream_reset_event, strreset_stream_list);
		// The list has no count of its own, so its length follows from the size: four bytes after
		// the header are two streams. It is read from data because the union may hold less than
		// the full list.
		const size_t count = data.size() > header ? (data.size() - header) / sizeof(uint16_t) : 0;
		for (size_t i = 0; i < count; ++i) {
			uint16_t stream;
			std::memcpy(&stream, data.data() + header + i * sizeof(uint16_t), sizeof(stream));
			if (mCallbacks.incomingReset) mCallbacks.incomingReset(stream);
		}
		break;
	}
	default: break;
	}
}

// True means the caller is finished with the message, whether sent or dropped on a lasting error;
// otherwise one bad message would block the queue behind it.
bool SctpTransport::trySend(const Outgoing &message) {
	sctp_sendv_spa spa{};
	spa.sendv_flags = SCTP_SEND_SNDINFO_VALID;
	spa.sendv_sndinfo.snd_sid = message.stream;
	spa.sendv_sndinfo.snd_ppid = htonl(message.ppid);
	spa.sendv_sndinfo.snd_flags = SCTP_EOR | (message.reliability.unordered ? SCTP_UNORDERED : 0);
	const auto &reliability = message.reliability;
	// A retransmit limit wins if a lifetime is set too. The test is for presence, so a limit of 0
	// counts and means no retransmission.
	if (reliability.maxRetransmits) {
		spa.sendv_flags |= SCTP_SEND_PRINFO_VALID;
		spa.sendv_prinfo.pr_policy = SCTP_PR_SCTP_RTX;
		spa.sendv_prinfo.pr_value = *reliability.maxRetransmits;
	} else if (reliability.maxPacketLifeTime) {
		spa.sendv_flags |= SCTP_SEND_PRINFO_VALID;
		spa.sendv_prinfo.pr_policy = SCTP_PR_SCTP_TTL;
		spa.sendv_prinfo.pr_value = static_cast<uint32_t>(reliability.maxPacketLifeTime->count());
	}
	const ssize_t rc = usrsctp_sendv(mSocket, message.data.data(), message.data.size(), nullptr, 0,
									 &spa, sizeof(spa), SCTP_SENDV_SPA, 0);
	if (rc >= 0) return true;
	if (errno == EWOULDBLOCK || errno == EAGAIN || errno == ENOBUFS) return false;
	RTC_LOG(Warning) << "SCTP: send on stream " << message.stream
					 << " failed: " << std::strerror(errno);
	return true; // dropped: it will never go out
}

bool SctpTransport::send(Outgoing message) {
	std::unique_lock lock(mSendMutex);
	if (mStopped || !mSocket) throw std::runtime_error("SCTP association is closed");
	// The stack refuses such a message for good; queued, it would be lost without a word.
	if (message.data.size() > static_cast<size_t>(kSendBuffer))
		throw std::invalid_argument("Message size " + std::to_string(message.data.size()) +
									" exceeds the send buffer of " + std::to_string(kSendBuffer));
	// With older messages waiting, a new one must line up behind them even if the stack has room,
	// or it would overtake them.
	if (mQueue.empty() && mConnected && trySend(message)) return true;
	mBuffered[message.stream] += message.data.size();
	mQueue.push_back(std::move(message));
	return false;
}

// Sends from the front until the stack refuses, which keeps the order. With 300 and 200 bytes
// queued on stream 5, a full drain reports 200 and then 0.
void SctpTransport::flush() {
	// Collected under the lock and reported after it, so the callback may call send() or
	// bufferedAmount().
	std::vector<std::pair<uint16_t, size_t>> changed;
	{
		std::lock_guard lock(mSendMutex);
		if (mStopped || !mSocket || !mConnected) return;
		while (!mQueue.empty()) {
			if (!trySend(mQueue.front())) break;
			auto &message = mQueue.front();
			auto &amount = mBuffered[message.stream];
			amount -= std::min(amount, message.data.size());
			changed.emplace_back(message.stream, amount);
			mQueue.pop_front();
		}
		// Resets put off by resetStream() go out once nothing is queued for their stream.
		for (auto it = mResetPending.begin(); it != mResetPending.end();) {
			if (mBuffered[*it] == 0) {
				doReset(*it);
				it = mResetPending.erase(it);
			} else {
				++it;
			}
		}
	}
	if (mCallbacks.bufferedAmount)
		for (const auto &[stream, amount] : changed) mCallbacks.bufferedAmount(stream, amount);
}

void SctpTransport::resetStream(uint16_t stream) {
	std::lock_guard lock(mSendMutex);
	if (mStopped || !mSocket) return;
	if (mBuffered[stream] == 0)
		doReset(stream);
	else
		mResetPending.insert(stream);
}

// Call with mSendMutex held. It closes this side's outgoing direction of one stream; the extra
// uint16_t in the size is the single list entry behind the fixed struct.
void SctpTransport::doReset(uint16_t stream) {
	mBuffered.erase(stream);
	const size_t size = sizeof(sctp_reset_streams) + sizeof(uint16_t);
	std::vector<std::byte> buffer(size);
	auto *reset = reinterpret_cast<sctp_reset_streams *>(buffer.data());
	reset->srs_assoc_id = SCTP_ALL_ASSOC;
	reset->srs_flags = SCTP_STREAM_RESET_OUTGOING;
	reset->srs_number_streams = 1;
	reset->srs_stream_list[0] = stream;
	if (usrsctp_setsockopt(mSocket, IPPROTO_SCTP, SCTP_RESET_STREAMS, reset,
						   static_cast<socklen_t>(size)) != 0)
		RTC_LOG(Warning) << "SCTP: reset of stream " << stream
						 << " failed: " << std::strerror(errno);
}

// Counts what waits in mQueue, not what the stack has already taken. It uses find(), as operator[]
// would insert an entry.
size_t SctpTransport::bufferedAmount(uint16_t stream) const {
	std::lock_guard lock(mSendMutex);
	const auto it = mBuffered.find(stream);
	return it == mBuffered.end() ? 0 : it->second;
}

uint16_t SctpTransport::maxStream() const {
	std::lock_guard lock(mSendMutex);
	return mMaxStream;
}

// Waits for a packet still inside input(), then marks the transport stopped. From then on send()
// throws, while input(), flush() and resetStream() return at once; a second stop() does nothing.
void SctpTransport::stop() {
	std::lock_guard inputLock(mInputMutex);
	struct socket *sock = nullptr;
	{
		std::lock_guard lock(mSendMutex);
		if (mStopped) return;
		mStopped = true;
		sock = mSocket;
		mSocket = nullptr;
		mQueue.clear();
		mBuffered.clear();
	}
	// Null if start() never opened a socket. The address is deregistered after the close, because
	// the abort is still sent through it.
	if (sock) {
		// An abort frees the association at once; the remote side sees its channels close.
		linger abortOnClose{1, 0};
		usrsctp_setsockopt(sock, SOL_SOCKET, SO_LINGER, &abortOnClose, sizeof(abortOnClose));
		usrsctp_close(sock);
		usrsctp_deregister_address(reinterpret_cast<void *>(mId));
	}
	SctpStack::Unregister(mId);
	SctpStack::Release();
}

} // namespace rtc::impl
