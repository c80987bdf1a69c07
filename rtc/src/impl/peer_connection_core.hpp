#pragma once

#include "callback_queue.hpp"
#include "certificate.hpp"
#include "common.hpp"
#include "data_channel_core.hpp"
#include "dtls_transport.hpp"
#include "ice_transport.hpp"
#include "lifetime.hpp"
#include "media_router.hpp"
#include "message.hpp"
#include "peerconnection.hpp"
#include "sctp_transport.hpp"
#include "srtp_session.hpp"
#include "track_core.hpp"

#include <map>

namespace rtc::impl {

// The connection: signalling state, the transports stacked ICE -> DTLS -> SCTP, and the channels
// and tracks on them. Transport events arrive on the network thread; user callbacks go out through
// the callback queue. mMutex guards the state below it and is never held while calling a transport
// that may call back, nor while a user callback runs.
class PeerConnectionCore : public std::enable_shared_from_this<PeerConnectionCore> {
public:
	using State = PeerConnection::State;
	using IceState = PeerConnection::IceState;
	using GatheringState = PeerConnection::GatheringState;
	using SignalingState = PeerConnection::SignalingState;

	struct Callbacks {
		std::mutex mutex;
		std::function<void(shared_ptr<DataChannel>)> dataChannel;
		std::function<void(shared_ptr<Track>)> track;
		std::function<void(Description)> localDescription;
		std::function<void(Candidate)> localCandidate;
		std::function<void(State)> stateChange;
		std::function<void(IceState)> iceStateChange;
		std::function<void(GatheringState)> gatheringStateChange;
		std::function<void(SignalingState)> signalingStateChange;
		shared_ptr<MediaHandler> mediaHandler;

		void reset(); // the user callbacks, not the media handler
	};

	static shared_ptr<PeerConnectionCore> Create(Configuration config);
	~PeerConnectionCore();

	Callbacks &callbacks() { return *mCallbacks; }
	const Configuration &config() const { return mConfig; }

	void close();

	State state() const;
	IceState iceState() const;
	GatheringState gatheringState() const;
	SignalingState signalingState() const;
	bool negotiationNeeded() const;
	bool hasMedia() const;
	optional<Description> localDescription() const;
	optional<Description> remoteDescription() const;
	size_t remoteMaxMessageSize() const;
	optional<string> localAddress() const;
	optional<string> remoteAddress() const;
	optional<std::pair<Candidate, Candidate>> selectedCandidatePair() const;
	optional<string> remoteFingerprint() const;

	void setLocalDescription(Description::Type type, LocalDescriptionInit init);
	void setRemoteDescription(Description description);
	void addRemoteCandidate(Candidate candidate);
	void gatherLocalCandidates(std::vector<IceServer> additionalIceServers);

	shared_ptr<DataChannel> createDataChannel(string label, DataChannelInit init);
	shared_ptr<Track> addTrack(Description::Media description);

	// A packet a track sends once its handler chain has run: protected with SRTP and sent. False
	// until the DTLS handshake has keyed SRTP, or when the packet cannot be protected.
	bool sendMedia(message_ptr message);

	size_t bytesSent() const { return mBytesSent; }
	size_t bytesReceived() const { return mBytesReceived; }

private:
	LifetimeToken mLifetime; // first, so that it goes last
	explicit PeerConnectionCore(Configuration config);
	void init();

	template <typename F> void emit(F &&deliver);
	void changeState(State state);
	void changeIceState(IceState state);
	void changeGatheringState(GatheringState state);
	void changeSignalingState(SignalingState state);

	Description buildOffer(const LocalDescriptionInit &init);
	Description buildAnswer(const Description &remote, const LocalDescriptionInit &init);
	void applyLocalCredentials(const LocalDescriptionInit &init);
	void startTransports();
	optional<uint16_t> nextStreamLocked(bool client) const;
	size_t remoteMaxMessageSizeLocked() const;
	size_t localMaxMessageSizeAnnounced() const; // in a=max-message-size
	size_t localMaxMessageSize() const;          // what the receiving side takes

	// Network thread
	void onLocalCandidate(string candidate);
	void onGatheringDone();
	void onIceState(IceTransport::State state);
	void onIceReceive(const byte *data, size_t size);
	void onDtlsState(DtlsTransport::State state);
	void onSctpConnected();
	void onSctpClosed();
	void onSctpMessage(uint16_t stream, uint32_t ppid, binary data);
	void onSctpReset(uint16_t stream);
	void closeAllChannels();
	void startMedia();                           // DTLS connected: keys SRTP, opens the tracks
	void onMedia(binary packet);                 // SRTP or SRTCP as received
	shared_ptr<ChannelEvents> newEventsLocked(); // with mMutex held

	const Configuration mConfig;
	shared_ptr<CallbackQueue> mQueue;
	shared_ptr<Callbacks> mCallbacks;
	shared_ptr<Certificate> mCertificate;
	shared_ptr<IceTransport> mIce;

	mutable std::mutex mMutex;
	shared_ptr<DtlsTransport> mDtls;
	shared_ptr<SctpTransport> mSctp;
	bool mClosed = false;
	bool mGatheringStarted = false;
	bool mTransportsStarted = false;
	bool mIceConnected = false;
	std::vector<binary> mEarlyPackets; // DTLS records that came before the DTLS transport
	optional<Description> mLocal, mRemote;
	size_t mRemoteCandidates = 0; // in mRemote
	std::vector<Candidate> mLocalCandidates;
	bool mLocalCandidatesEnded = false;
	State mState = State::New;
	IceState mIceState = IceState::New;
	GatheringState mGatheringState = GatheringState::New;
	SignalingState mSignalingState = SignalingState::Stable;
	struct ChannelEntry {
		shared_ptr<DataChannel> handle;
		shared_ptr<DataChannelCore> core;
	};
	struct TrackEntry {
		shared_ptr<Track> handle;
		shared_ptr<TrackCore> core;
	};
	std::map<uint16_t, ChannelEntry> mChannels;    // by stream
	std::vector<ChannelEntry> mUnassignedChannels; // waiting for the DTLS role
	bool mWantsApplication = false;
	std::vector<TrackEntry> mTracks;                // in the order of their sections
	TrackEntry *findTrackLocked(const string &mid); // with mMutex held; null when no track has it
	shared_ptr<SrtpSession> mSrtp;
	std::vector<MediaRoute> mMediaRoutes; // of mMediaTracks, for what arrives
	std::vector<shared_ptr<TrackCore>> mMediaTracks;
	std::vector<weak_ptr<ChannelEvents>> mAllEvents; // of every channel and track, for closing
	std::atomic<size_t> mBytesSent = 0, mBytesReceived = 0;
};

} // namespace rtc::impl
