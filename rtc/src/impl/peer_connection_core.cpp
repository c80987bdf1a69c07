/*
 * Runs one WebRTC connection from negotiation to teardown. The two descriptions are stored under
 * mMutex, and once both exist startTransports() creates DTLS over ICE; a finished handshake
 * creates SCTP if both sides have an application section, and a connected SCTP gives the waiting
 * data channels their streams. Incoming packets climb the same layers, from onIceReceive() through
 * DTLS and SCTP to onSctpMessage(). Shared state is read or changed under mMutex, while most calls
 * into transports and channels are made after it is released. Events for the application are
 * posted to mQueue, until close() stops the layers and delivers the last ones itself.
 */
#include "peer_connection_core.hpp"
#include "log.hpp"

#include <algorithm>
#include <limits>
#include <utility>
#include <sstream>
#include <stdexcept>

namespace rtc::impl {

namespace {

// Announced in the local application section and used as the local port; it also stands in for the
// remote port when the peer announces none.
constexpr uint16_t kSctpPort = 5000;
// Bounds what a peer can make this side hold before DTLS exists. Packets past the limit are
// dropped, which DTLS makes up for by retransmitting its handshake.
constexpr size_t kMaxEarlyPackets = 16;
// The ICE agent takes only so many remote candidates; keeping far more would only cost time and
// memory, as each new one is compared with those already there and queued for the agent.
constexpr size_t kMaxRemoteCandidates = 4 * IceTransport::kMaxRemoteCandidates;

// Copies the slot under the mutex and calls the copy unlocked, so a callback may replace or clear
// its own slot while it runs. An empty slot is skipped.
template <typename Slot, typename... Args>
void Call(std::mutex &mutex, const Slot &slot, Args &&...args) {
	std::unique_lock lock(mutex);
	auto callback = slot;
	lock.unlock();
	if (callback) callback(std::forward<Args>(args)...);
}

// Reduces a description to one "mid type direction" string per section, in order.
// setLocalDescription() compares two such lists to tell whether a new offer differs from the one
// already out; candidates and credentials do not count as a difference.
std::vector<string> SectionsOf(const Description &description) {
	std::vector<string> sections;
	for (int i = 0; i < description.mediaCount(); ++i)
		std::visit(
			[&](auto *entry) {
				std::ostringstream out;
				out << entry->mid() << ' ' << entry->type() << ' ' << entry->direction();
				sections.push_back(out.str());
			},
			description.media(i));
	return sections;
}

} // namespace

// Construction takes two steps because init() needs weak_from_this(), which yields nothing until a
// shared_ptr owns the object.
shared_ptr<PeerConnectionCore> PeerConnectionCore::Create(Configuration config) {
	shared_ptr<PeerConnectionCore> core(new PeerConnectionCore(std::move(config)));
	core->init();
	return core;
}

PeerConnectionCore::PeerConnectionCore(Configuration config)
	: mConfig(std::move(config)), mCallbacks(std::make_shared<Callbacks>()) {
	// The configuration is checked before any transport or thread exists, so a throw here leaves
	// nothing to stop. A range of a single port, with begin equal to end, passes.
	if (mConfig.portRangeBegin > mConfig.portRangeEnd)
		throw std::invalid_argument("Invalid port range");
	// Both bounds are allowed: 576 and 65535 pass, 575 throws. An unset MTU passes too and becomes
	// DEFAULT_MTU where the transports are created.
	if (mConfig.mtu && (*mConfig.mtu < 576 || *mConfig.mtu > 65535))
		throw std::invalid_argument("Invalid MTU");
	if (mConfig.certificatePemFile.has_value() != mConfig.keyPemFile.has_value())
		throw std::invalid_argument("A certificate needs both its PEM file and its key file");
	mCertificate = mConfig.certificatePemFile
					   ? Certificate::Load(*mConfig.certificatePemFile, *mConfig.keyPemFile,
										   mConfig.keyPemPass)
					   : Certificate::Generate(mConfig.certificateType);
}

void PeerConnectionCore::init() {
	const weak_ptr<PeerConnectionCore> weak = weak_from_this();
	// Wraps a member function so that it runs only while the connection still exists. The
	// connection owns mIce, which holds these callbacks; a strong pointer in them would form a
	// cycle and the destructor would never run.
	const auto with = [weak](auto member) {
		return [weak, member](auto &&...args) {
			if (auto self = weak.lock()) ((*self).*member)(std::forward<decltype(args)>(args)...);
		};
	};
	IceTransport::Callbacks callbacks;
	callbacks.localCandidate = with(&PeerConnectionCore::onLocalCandidate);
	callbacks.gatheringDone = with(&PeerConnectionCore::onGatheringDone);
	callbacks.stateChange = with(&PeerConnectionCore::onIceState);
	callbacks.receive = with(&PeerConnectionCore::onIceReceive);
	mIce = std::make_shared<IceTransport>(mConfig, std::move(callbacks));
	// Started last: nothing above may throw once the network thread runs.
	mQueue = CallbackQueue::Start();
}

PeerConnectionCore::~PeerConnectionCore() { close(); }

// Takes the mutex that Call() copies slots under, so a delivery either has its own copy already or
// finds the slot empty.
void PeerConnectionCore::Callbacks::reset() {
	std::lock_guard lock(mutex);
	dataChannel = nullptr;
	track = nullptr;
	localDescription = nullptr;
	localCandidate = nullptr;
	stateChange = nullptr;
	iceStateChange = nullptr;
	gatheringStateChange = nullptr;
	signalingStateChange = nullptr;
}

// Queues an event for the application. The task holds the shared Callbacks and not the connection,
// so a queued event neither keeps the connection alive nor touches it after destruction. The slot
// is looked up at delivery, so a callback set after the post but before the delivery still gets
// the event.
template <typename F> void PeerConnectionCore::emit(F &&deliver) {
	mQueue->post([callbacks = mCallbacks, deliver = std::forward<F>(deliver)]() mutable {
		deliver(*callbacks);
	});
}

// Stores the state and posts the event only for a real change. Closed is final, and once mClosed
// is set other states are ignored, so transports that report while they are being stopped cause no
// late events.
void PeerConnectionCore::changeState(State state) {
	{
		std::lock_guard lock(mMutex);
		if (mState == state || mState == State::Closed || (mClosed && state != State::Closed))
			return;
		mState = state;
	}
	emit([state](Callbacks &cb) { Call(cb.mutex, cb.stateChange, state); });
}

void PeerConnectionCore::changeIceState(IceState state) {
	{
		std::lock_guard lock(mMutex);
		if (mIceState == state || mIceState == IceState::Closed ||
			(mClosed && state != IceState::Closed))
			return;
		mIceState = state;
	}
	emit([state](Callbacks &cb) { Call(cb.mutex, cb.iceStateChange, state); });
}

void PeerConnectionCore::changeGatheringState(GatheringState state) {
	{
		std::lock_guard lock(mMutex);
		if (mGatheringState == state || mClosed) return;
		mGatheringState = state;
	}
	emit([state](Callbacks &cb) { Call(cb.mutex, cb.gatheringStateChange, state); });
}

// Only posts the event. The callers have already set mSignalingState under the lock they checked
// it with, so that check and change are one step.
void PeerConnectionCore::changeSignalingState(SignalingState state) {
	emit([state](Callbacks &cb) { Call(cb.mutex, cb.signalingStateChange, state); });
}

PeerConnectionCore::State PeerConnectionCore::state() const {
	std::lock_guard lock(mMutex);
	return mState;
}

PeerConnectionCore::IceState PeerConnectionCore::iceState() const {
	std::lock_guard lock(mMutex);
	return mIceState;
}

PeerConnectionCore::GatheringState PeerConnectionCore::gatheringState() const {
	std::lock_guard lock(mMutex);
	return mGatheringState;
}

PeerConnectionCore::SignalingState PeerConnectionCore::signalingState() const {
	std::lock_guard lock(mMutex);
	return mSignalingState;
}

// Looks only for missing sections. With mids "0" and "data" in the local description, a new track
// "1" makes this true, while a changed direction on "0" does not. Before any local description, a
// track or a requested data channel is enough.
bool PeerConnectionCore::negotiationNeeded() const {
	std::lock_guard lock(mMutex);
	if (!mLocal) return mWantsApplication || !mTracks.empty();
	if (mWantsApplication && !mLocal->hasApplication()) return true;
	return std::any_of(mTracks.begin(), mTracks.end(),
					   [&](const TrackEntry &t) { return !mLocal->hasMid(t.core->mid()); });
}

bool PeerConnectionCore::hasMedia() const {
	std::lock_guard lock(mMutex);
	return mLocal && mLocal->hasAudioOrVideo();
}

optional<Description> PeerConnectionCore::localDescription() const {
	std::lock_guard lock(mMutex);
	return mLocal;
}

optional<Description> PeerConnectionCore::remoteDescription() const {
	std::lock_guard lock(mMutex);
	return mRemote;
}

size_t PeerConnectionCore::remoteMaxMessageSizeLocked() const {
	// An announced 0 means no limit; an absent attribute means the historical 64 KiB.
	if (mRemote && mRemote->application())
		if (auto size = mRemote->application()->maxMessageSize())
			return *size > 0 ? *size : std::numeric_limits<size_t>::max();
	return DEFAULT_REMOTE_MAX_MESSAGE_SIZE;
}

// This value goes into the SDP as it is, 0 included. The SCTP transport gets localMaxMessageSize()
// instead, because there a plain 0 would read as a limit of zero bytes.
size_t PeerConnectionCore::localMaxMessageSizeAnnounced() const {
	return mConfig.maxMessageSize.value_or(DEFAULT_LOCAL_MAX_MESSAGE_SIZE);
}

size_t PeerConnectionCore::localMaxMessageSize() const {
	// An announced 0 promises messages of any size.
	const size_t announced = localMaxMessageSizeAnnounced();
	return announced > 0 ? announced : std::numeric_limits<size_t>::max();
}

size_t PeerConnectionCore::remoteMaxMessageSize() const {
	std::lock_guard lock(mMutex);
	return remoteMaxMessageSizeLocked();
}

optional<string> PeerConnectionCore::localAddress() const { return mIce->localAddress(); }
optional<string> PeerConnectionCore::remoteAddress() const { return mIce->remoteAddress(); }

optional<std::pair<Candidate, Candidate>> PeerConnectionCore::selectedCandidatePair() const {
	auto lines = mIce->selectedPair();
	if (!lines) return nullopt;
	// Everything is bundled on one transport: the pair belongs to the bundle's first section.
	string mid;
	{
		std::lock_guard lock(mMutex);
		if (mLocal) mid = mLocal->bundleMid();
	}
	return std::make_pair(Candidate(lines->first, mid), Candidate(lines->second, mid));
}

// There is no value until startTransports() has created the DTLS transport on the network thread.
optional<string> PeerConnectionCore::remoteFingerprint() const {
	std::lock_guard lock(mMutex);
	return mDtls ? mDtls->remoteFingerprint() : nullopt;
}

// Both values or neither must be given. Once gathering has started, repeating the current pair is
// accepted, but a different one throws, since in ICE new credentials mean a restart. The callers
// hold mMutex, which covers the read of mGatheringStarted.
void PeerConnectionCore::applyLocalCredentials(const LocalDescriptionInit &init) {
	if (init.iceUfrag || init.icePwd) {
		if (!init.iceUfrag || !init.icePwd)
			throw std::invalid_argument("Local ICE credentials need both ufrag and pwd");
		if (mGatheringStarted &&
			(*init.iceUfrag != mIce->localUfrag() || *init.icePwd != mIce->localPwd()))
			throw std::logic_error("Local ICE credentials cannot change once gathering started");
		mIce->setLocalCredentials(*init.iceUfrag, *init.icePwd);
	}
}

namespace {

// A description holding only the session-level attributes of this side.
Description SessionSkeleton(Description::Type type, Description::Role role, const string &ufrag,
							const string &pwd, const string &fingerprint) {
	const char *setup = role == Description::Role::Active    ? "active"
						: role == Description::Role::Passive ? "passive"
															 : "actpass";
	std::ostringstream sdp;
	sdp << "v=0\r\n"
		<< "a=ice-ufrag:" << ufrag << "\r\n"
		<< "a=ice-pwd:" << pwd << "\r\n"
		<< "a=ice-options:trickle\r\n"
		<< "a=fingerprint:sha-256 " << fingerprint << "\r\n"
		<< "a=setup:" << setup << "\r\n";
	return Description(sdp.str(), type, role);
}

} // namespace

Description PeerConnectionCore::buildOffer(const LocalDescriptionInit &init) {
	applyLocalCredentials(init);
	Description offer =
		SessionSkeleton(Description::Type::Offer, Description::Role::ActPass, mIce->localUfrag(),
						mIce->localPwd(), mCertificate->fingerprint());
	for (const auto &track : mTracks) offer.addMedia(track.core->description());
	// An offer without tracks gets an application section even if no channel was asked for, so it
	// has at least one section to bundle on and answer.
	if (mWantsApplication || mTracks.empty()) {
		// Mids must be unique within a description. If a track already uses "data", this section
		// becomes "data_", then "data__" and so on.
		string mid = "data";
		while (offer.hasMid(mid)) mid += "_";
		Description::Application application(mid);
		application.setSctpPort(kSctpPort);
		application.setMaxMessageSize(localMaxMessageSizeAnnounced());
		offer.addMedia(std::move(application));
	}
	return offer;
}

Description PeerConnectionCore::buildAnswer(const Description &remote,
											const LocalDescriptionInit &init) {
	applyLocalCredentials(init);
	// Taking the DTLS client role when offered the choice starts the handshake one trip earlier.
	const auto role = remote.role() == Description::Role::Active ? Description::Role::Passive
																 : Description::Role::Active;
	Description answer = SessionSkeleton(Description::Type::Answer, role, mIce->localUfrag(),
										 mIce->localPwd(), mCertificate->fingerprint());
	// Walks the offer and adds one section for each of its sections, in the same order, because
	// SDP matches an answer's sections to the offer's by position. Local tracks the offer does not
	// mention are left out.
	for (int i = 0; i < remote.mediaCount(); ++i) {
		std::visit(
			[&](auto *entry) {
				using T = std::decay_t<decltype(*entry)>;
				if constexpr (std::is_same_v<T, Description::Application>) {
					Description::Application application = entry->reciprocate();
					application.setSctpPort(kSctpPort);
					application.setMaxMessageSize(localMaxMessageSizeAnnounced());
					answer.addMedia(std::move(application));
				} else {
					// A local track with the same mid answers with its own description; otherwise
					// the offered section is mirrored.
					const TrackEntry *track = findTrackLocked(entry->mid());
					Description::Media media =
						track ? track->core->description() : entry->reciprocate();
					// A section the offer has removed stays removed in the answer, even if a local
					// track with that mid exists.
					if (entry->isRemoved()) media.markRemoved();
					answer.addMedia(std::move(media));
				}
			},
			remote.media(i));
	}
	return answer;
}

// Builds and stores the description under the lock, then releases it to post events, gather and
// start transports. An Unspec type becomes an answer while a remote offer waits, else an offer. A
// throw from the checks leaves the stored descriptions and the signaling state as they were.
void PeerConnectionCore::setLocalDescription(Description::Type type, LocalDescriptionInit init) {
	std::unique_lock lock(mMutex);
	if (mClosed) throw std::logic_error("Peer connection is closed");
	if (type == Description::Type::Unspec)
		type = mSignalingState == SignalingState::HaveRemoteOffer ? Description::Type::Answer
																  : Description::Type::Offer;
	if (type == Description::Type::Rollback)
		throw std::invalid_argument("Rollback is not supported");

	Description description("");
	SignalingState signaling;
	if (type == Description::Type::Offer) {
		if (mSignalingState == SignalingState::HaveRemoteOffer)
			throw std::logic_error("Cannot make an offer while a remote offer waits for an answer");
		if (mRemote) throw std::logic_error("Renegotiation is not supported");
		description = buildOffer(init);
		// Asking again for the offer that is already out changes nothing.
		if (mSignalingState == SignalingState::HaveLocalOffer && mLocal &&
			SectionsOf(*mLocal) == SectionsOf(description))
			return;
		signaling = SignalingState::HaveLocalOffer;
	} else {
		if (mSignalingState != SignalingState::HaveRemoteOffer || !mRemote) {
			// With automatic negotiation setRemoteDescription() has answered by itself, so an
			// application that then asks for an answer gets a quiet return instead of an error.
			if (mLocal && mLocal->type() == Description::Type::Answer) return; // answered already
			throw std::logic_error("No remote offer to answer");
		}
		description = buildAnswer(*mRemote, init);
		signaling = SignalingState::Stable;
	}
	// Gathering may have run before this description existed, through gatherLocalCandidates().
	// What it found is kept in mLocalCandidates and added here; later candidates go into mLocal
	// from onLocalCandidate().
	description.addCandidates(mLocalCandidates);
	if (mLocalCandidatesEnded) description.endCandidates();
	mLocal = description;
	mSignalingState = signaling;
	// Decided and recorded under the lock, so two callers cannot both start gathering.
	const bool gather = !mGatheringStarted && !mConfig.disableAutoGathering;
	mGatheringStarted = mGatheringStarted || gather;
	// An offer still lacks its remote half, so the transports start later, from
	// setRemoteDescription() with the answer.
	const bool start = type != Description::Type::Offer;
	lock.unlock();

	changeSignalingState(signaling);
	emit([description](Callbacks &cb) { Call(cb.mutex, cb.localDescription, description); });
	if (gather) {
		changeGatheringState(GatheringState::InProgress);
		mIce->gather();
	}
	if (start) startTransports();
}

// Checks the description, stores it under the lock, then passes credentials and candidates to ICE
// unlocked. For an offer it also creates the missing tracks and, unless automatic negotiation is
// off, answers at once; for an answer it starts the transports. All the checks that can refuse the
// description come before mRemote is written, so a refused one leaves the previous state in place.
void PeerConnectionCore::setRemoteDescription(Description description) {
	if (!description.iceUfrag() || !description.icePwd())
		throw std::invalid_argument("Remote description has no ICE credentials");
	if (!mConfig.disableFingerprintVerification) {
		const auto fingerprint = description.fingerprint();
		if (!fingerprint || !fingerprint->isValid())
			throw std::invalid_argument("Remote description has no valid DTLS fingerprint");
	}
	if (description.mediaCount() == 0)
		throw std::invalid_argument("Remote description has no media section");

	std::unique_lock lock(mMutex);
	if (mClosed) throw std::logic_error("Peer connection is closed");
	auto type = description.type();
	// The type is inferred from the signaling state: with a local offer out it must be the answer,
	// otherwise it is taken as an offer.
	if (type == Description::Type::Unspec) {
		type = mSignalingState == SignalingState::HaveLocalOffer ? Description::Type::Answer
																 : Description::Type::Offer;
		description.hintType(type);
	}
	SignalingState signaling;
	switch (type) {
	case Description::Type::Offer:
		if (mSignalingState != SignalingState::Stable || mRemote)
			throw std::invalid_argument(mRemote ? "Renegotiation is not supported"
												: "Remote offer while a local offer is pending");
		signaling = SignalingState::HaveRemoteOffer;
		break;
	case Description::Type::Answer:
	case Description::Type::Pranswer:
		if (mSignalingState != SignalingState::HaveLocalOffer &&
			mSignalingState != SignalingState::HaveRemotePranswer)
			throw std::invalid_argument("Remote answer without a local offer");
		// An answer may hold fewer sections than the offer here, but none with a mid the offer
		// lacks. mLocal is set in both states that get this far, so it can be read without a
		// check.
		for (int i = 0; i < description.mediaCount(); ++i)
			std::visit(
				[&](auto *entry) {
					if (!mLocal->hasMid(entry->mid()))
						throw std::invalid_argument(
							"Remote answer has a section the offer does not: \"" + entry->mid() +
							"\"");
				},
				description.media(i));
		signaling = type == Description::Type::Answer ? SignalingState::Stable
													  : SignalingState::HaveRemotePranswer;
		break;
	default: throw std::invalid_argument("Unsupported remote description type");
	}

	// Taken before the description is copied into mRemote. addRemoteCandidate() skips a candidate
	// mRemote already holds, so one left in the copy would never reach the ICE agent.
	const auto candidates = description.extractCandidates();
	const bool ended = description.ended();
	mRemote = description;
	// A final answer replaces a provisional one along with its candidates, so the count starts
	// again with the new description.
	mRemoteCandidates = 0;
	mSignalingState = signaling;
	// Channels created before this point were given the default limit, as the peer's was not known
	// yet.
	for (auto &[stream, channel] : mChannels)
		channel.core->setMaxMessageSize(remoteMaxMessageSizeLocked());
	for (auto &channel : mUnassignedChannels)
		channel.core->setMaxMessageSize(remoteMaxMessageSizeLocked());

	// Media sections of a remote offer that no local track answers become tracks of their own.
	std::vector<shared_ptr<Track>> newTracks;
	if (type == Description::Type::Offer) {
		for (int i = 0; i < mRemote->mediaCount(); ++i) {
			const auto entry = std::as_const(*mRemote).media(i);
			// The pointer is null for an application section, which gets no track.
			const auto *const *media = std::get_if<const Description::Media *>(&entry);
			if (!media || (*media)->isRemoved()) continue;
			// A track added locally under the same mid already serves this section; a second one
			// would give the mid two owners.
			if (findTrackLocked((*media)->mid())) continue;
			auto core = std::make_shared<TrackCore>(weak_from_this(), newEventsLocked(),
													(*media)->reciprocate());
			TrackEntry track{std::make_shared<Track>(core), core};
			mTracks.push_back(track);
			newTracks.push_back(track.handle);
		}
	}
	const bool answer = type == Description::Type::Offer && !mConfig.disableAutoNegotiation;
	const bool start = type != Description::Type::Offer;
	lock.unlock();

	// Credentials and role are set before the candidates, so the agent knows how to check them
	// when they arrive.
	mIce->setRemoteCredentials(*description.iceUfrag(), *description.icePwd());
	// The offering side controls ICE. A remote answer means that this side made the offer.
	mIce->setControlling(type != Description::Type::Offer);
	for (const auto &candidate : candidates) {
		// Each candidate is tried on its own, so a bad or surplus one is logged and skipped
		// without failing a description that is already stored.
		try {
			addRemoteCandidate(candidate);
		} catch (const std::exception &e) {
			RTC_LOG(Warning) << "Remote candidate skipped: " << e.what();
		}
	}
	if (ended) mIce->remoteGatheringDone();

	changeSignalingState(signaling);
	// Tracks are posted ahead of the automatic answer below, so their event is queued before the
	// local description's.
	for (auto &track : newTracks) emit([track](Callbacks &cb) { Call(cb.mutex, cb.track, track); });
	if (answer) setLocalDescription(Description::Type::Answer, {});
	if (start) startTransports();
}

// Records the candidate in mRemote first, then passes it to the agent if it can be used. A
// candidate that names no mid takes that of the bundle's first section. A repeated one returns
// quietly, while an unknown mid or one past the limit throws.
void PeerConnectionCore::addRemoteCandidate(Candidate candidate) {
	{
		std::lock_guard lock(mMutex);
		if (mClosed) throw std::logic_error("Peer connection is closed");
		if (!mRemote) throw std::logic_error("No remote description to add the candidate to");
		candidate.hintMid(mRemote->bundleMid());
		if (!mRemote->hasMid(candidate.mid()))
			throw std::invalid_argument("Candidate for an unknown mid \"" + candidate.mid() + "\"");
		if (mRemote->hasCandidate(candidate)) return;
		if (mRemoteCandidates >= kMaxRemoteCandidates)
			throw std::invalid_argument("Too many remote candidates, " + candidate.candidate() +
										" refused");
		// Counted before the address and transport checks below, so candidates the agent never
		// gets still use up the limit.
		++mRemoteCandidates;
		mRemote->addCandidate(candidate);
	}
	if (!candidate.isResolved()) {
		// A host name, such as a browser's mDNS name for a hidden address: nothing to reach.
		RTC_LOG(Info) << "Remote candidate with an unresolved address skipped: "
					  << candidate.candidate();
		return;
	}
	// UDP always passes. The TCP types pass only with enableIceTcp, and Unknown passes in neither
	// case.
	if (candidate.transportType() != Candidate::TransportType::Udp &&
		!(mConfig.enableIceTcp && candidate.transportType() != Candidate::TransportType::Unknown))
		return; // a transport this agent does not run
	mIce->addRemoteCandidate(candidate.candidate());
}

// Does nothing if gathering has already started, so the additional servers count only when this
// call is the one that starts it.
void PeerConnectionCore::gatherLocalCandidates(std::vector<IceServer> additionalIceServers) {
	{
		std::lock_guard lock(mMutex);
		if (mClosed) throw std::logic_error("Peer connection is closed");
		if (mGatheringStarted) return;
		mGatheringStarted = true;
	}
	changeGatheringState(GatheringState::InProgress);
	mIce->gather(additionalIceServers);
}

shared_ptr<DataChannel> PeerConnectionCore::createDataChannel(string label, DataChannelInit init) {
	// The data channel open message carries both lengths in 16-bit fields, so 65535 bytes is the
	// most it can describe.
	if (label.size() > 65535 || init.protocol.size() > 65535)
		throw std::invalid_argument("Data channel label or protocol too long");
	std::unique_lock lock(mMutex);
	if (mClosed) throw std::logic_error("Peer connection is closed");
	auto core = std::make_shared<DataChannelCore>(newEventsLocked(), std::move(label),
												  init.protocol, init.reliability, init.negotiated);
	ChannelEntry entry{std::make_shared<DataChannel>(core), core};
	core->setMaxMessageSize(remoteMaxMessageSizeLocked());

	shared_ptr<SctpTransport> attachTo;
	if (init.id) {
		// 65535 is reserved in the data channel protocol, which makes 65534 the highest usable id.
		// Only ids already in mChannels collide; channels still waiting for a stream have none
		// yet.
		if (*init.id > 65534 || mChannels.count(*init.id))
			throw std::invalid_argument("Data channel id " + std::to_string(*init.id) +
										" is not free");
		core->assignStream(*init.id);
		mChannels.emplace(*init.id, entry);
		attachTo = mSctp;
	} else if (mSctp && mState == State::Connected) {
		// SCTP is up, so the DTLS role is settled and the stream can be chosen at once.
		const auto stream = nextStreamLocked(mDtls->isClient());
		if (!stream) throw std::runtime_error("No free data channel stream");
		core->assignStream(*stream);
		mChannels.emplace(*stream, entry);
		attachTo = mSctp;
	} else {
		// Which ids belong to this side depends on the DTLS role, unknown until the handshake. The
		// channel waits here and onSctpConnected() gives it a stream.
		mUnassignedChannels.push_back(entry);
	}
	mWantsApplication = true;
	// Only the first channel triggers an automatic offer. Once a local description exists, or a
	// remote offer waits, further channels join without one.
	const bool negotiate =
		!mConfig.disableAutoNegotiation && !mLocal && mSignalingState == SignalingState::Stable;
	const bool connected = mState == State::Connected;
	lock.unlock();

	// A channel with a fixed id that is created before the connection is up is not attached here;
	// it is already in mChannels, where onSctpConnected() picks it up.
	if (attachTo && connected) core->attach(attachTo);
	if (negotiate) setLocalDescription(Description::Type::Offer, {});
	return entry.handle;
}

// Adding a mid that exists updates that track and returns the same handle, so handles given out
// earlier stay valid. Unlike createDataChannel() this starts no negotiation; the section goes out
// with the next description built.
shared_ptr<Track> PeerConnectionCore::addTrack(Description::Media description) {
	std::lock_guard lock(mMutex);
	if (mClosed) throw std::logic_error("Peer connection is closed");
	if (TrackEntry *track = findTrackLocked(description.mid())) {
		track->core->setDescription(std::move(description));
		return track->handle;
	}
	auto core =
		std::make_shared<TrackCore>(weak_from_this(), newEventsLocked(), std::move(description));
	TrackEntry entry{std::make_shared<Track>(core), core};
	mTracks.push_back(entry);
	return entry.handle;
}

// The pointer leads into mTracks, so it holds only while the caller keeps mMutex and adds no
// track.
PeerConnectionCore::TrackEntry *PeerConnectionCore::findTrackLocked(const string &mid) {
	const auto it = std::find_if(mTracks.begin(), mTracks.end(),
								 [&](const TrackEntry &t) { return t.core->mid() == mid; });
	return it != mTracks.end() ? &*it : nullptr;
}

optional<uint16_t> PeerConnectionCore::nextStreamLocked(bool client) const {
	// RFC 8832: the DTLS client takes even stream ids, the server odd ones.
	const uint16_t max = mSctp ? mSctp->maxStream() : 1023;
	// The counter is wider than a stream id on purpose. With a maximum of 65535, a 16-bit one
	// would step from 65535 to 1 and loop forever once all ids are taken; this one reaches 65537
	// and stops.
	for (uint32_t stream = client ? 0 : 1; stream <= max; stream += 2)
		if (!mChannels.count(static_cast<uint16_t>(stream))) return static_cast<uint16_t>(stream);
	return nullopt;
}

// Creates DTLS once both descriptions are there. mTransportsStarted makes later calls do nothing,
// as when a provisional answer is followed by the final one.
void PeerConnectionCore::startTransports() {
	std::unique_lock lock(mMutex);
	if (mTransportsStarted || mClosed || !mLocal || !mRemote) return;
	mTransportsStarted = true;
	const auto localRole = mLocal->role();
	// Settles who opens the handshake. An answer built here for an actpass offer has the role
	// Active, so this side is the client. An offer has ActPass: a remote answer with passive makes
	// this side the client, one with active makes it the server.
	const bool client =
		localRole == Description::Role::Active ||
		(localRole == Description::Role::ActPass && mRemote->role() != Description::Role::Active);
	// Left empty when verification is disabled, which tells the DTLS transport that there is no
	// fingerprint to compare with.
	optional<CertificateFingerprint> expected;
	if (!mConfig.disableFingerprintVerification) expected = mRemote->fingerprint();
	const weak_ptr<PeerConnectionCore> weak = weak_from_this();
	DtlsTransport::Callbacks callbacks;
	callbacks.stateChange = [weak](DtlsTransport::State state) {
		if (auto self = weak.lock()) self->onDtlsState(state);
	};
	// mSctp is copied under the lock and used after it, so input() can call back into methods that
	// take mMutex. Data that comes before SCTP exists is dropped.
	callbacks.data = [weak](binary packet) {
		if (auto self = weak.lock()) {
			std::unique_lock lock(self->mMutex);
			auto sctp = self->mSctp;
			lock.unlock();
			if (sctp) sctp->input(std::move(packet));
		}
	};
	callbacks.media = [weak](binary packet) {
		if (auto self = weak.lock()) self->onMedia(std::move(packet));
	};
	lock.unlock();

	// DTLS lives on the network thread, where its records and timers run; OpenSSL's per-thread
	// state then stays on a thread that is joined.
	mIce->post([weak, expected, client, callbacks = std::move(callbacks)]() mutable {
		auto self = weak.lock();
		if (!self) return;
		std::unique_lock lock(self->mMutex);
		// Checked under the same lock that publishes mDtls below. Either close() came first and
		// nothing is created, or it comes later, finds mDtls and stops it.
		if (self->mClosed) return;
		std::shared_ptr<DtlsTransport> dtls;
		try {
			dtls = std::make_shared<DtlsTransport>(self->mIce, self->mCertificate, expected, client,
												   self->mConfig.mtu.value_or(DEFAULT_MTU),
												   std::move(callbacks));
		} catch (const std::exception &e) {
			lock.unlock();
			RTC_LOG(Error) << e.what();
			self->changeState(State::Failed);
			return;
		}
		self->mDtls = dtls;
		auto early = std::move(self->mEarlyPackets);
		// Read under the lock that sets mDtls, while onIceState() sets mIceConnected and reads
		// mDtls under one lock too. Whichever runs second sees the other's change, so the
		// handshake is started from exactly one of the two places.
		const bool iceConnected = self->mIceConnected;
		lock.unlock();
		if (iceConnected) dtls->start();
		// Packets that came before DTLS existed are fed in the order they arrived, after start()
		// if ICE is already connected.
		for (const auto &packet : early) dtls->input(packet.data(), packet.size());
	});
}

// Keeps each candidate twice: in mLocalCandidates for a description built later, and in mLocal if
// one exists. Until then there is no bundle to name, so the mid is "0".
void PeerConnectionCore::onLocalCandidate(string text) {
	optional<Candidate> candidate;
	{
		std::lock_guard lock(mMutex);
		if (mClosed) return;
		candidate.emplace(text, mLocal ? mLocal->bundleMid() : "0");
		mLocalCandidates.push_back(*candidate);
		if (mLocal) mLocal->addCandidate(*candidate);
	}
	emit([candidate = *candidate](Callbacks &cb) { Call(cb.mutex, cb.localCandidate, candidate); });
}

void PeerConnectionCore::onGatheringDone() {
	{
		std::lock_guard lock(mMutex);
		mLocalCandidatesEnded = true;
		if (mLocal) mLocal->endCandidates();
	}
	changeGatheringState(GatheringState::Complete);
}

void PeerConnectionCore::onIceState(IceTransport::State state) {
	switch (state) {
	case IceTransport::State::Checking:
		changeIceState(IceState::Checking);
		changeState(State::Connecting);
		break;
	case IceTransport::State::Connected: {
		shared_ptr<DtlsTransport> dtls;
		{
			std::lock_guard lock(mMutex);
			// The agent may report this state again; only the first report starts DTLS.
			if (mIceConnected) return;
			mIceConnected = true;
			dtls = mDtls;
		}
		changeIceState(IceState::Connected);
		// A working ICE path is not yet a connection. Connected is reported from onDtlsState() or,
		// with data channels, from onSctpConnected().
		changeState(State::Connecting);
		if (dtls) dtls->start();
		break;
	}
	case IceTransport::State::Failed:
		changeIceState(IceState::Failed);
		changeState(State::Failed);
		closeAllChannels();
		break;
	default: break;
	}
}

void PeerConnectionCore::onIceReceive(const byte *data, size_t size) {
	mBytesReceived += size;
	std::unique_lock lock(mMutex);
	auto dtls = mDtls;
	if (!dtls) {
		// The data is copied because the pointer belongs to the caller, while the packet waits
		// until the DTLS transport is created.
		if (mEarlyPackets.size() < kMaxEarlyPackets) mEarlyPackets.emplace_back(data, data + size);
		return;
	}
	lock.unlock();
	dtls->input(data, size);
}

void PeerConnectionCore::onDtlsState(DtlsTransport::State state) {
	switch (state) {
	// Without an application section on both sides, the finished handshake completes the
	// connection. Otherwise the state stays Connecting until SCTP is up as well.
	case DtlsTransport::State::Connected: {
		startMedia();
		std::unique_lock lock(mMutex);
		const bool application =
			mLocal && mRemote && mLocal->hasApplication() && mRemote->hasApplication();
		if (!application || mClosed) {
			lock.unlock();
			changeState(State::Connected);
			return;
		}
		const uint16_t remotePort = mRemote->application()->sctpPort().value_or(kSctpPort);
		const weak_ptr<PeerConnectionCore> weak = weak_from_this();
		SctpTransport::Callbacks callbacks;
		callbacks.connected = [weak] {
			if (auto self = weak.lock()) self->onSctpConnected();
		};
		callbacks.closed = [weak] {
			if (auto self = weak.lock()) self->onSctpClosed();
		};
		callbacks.message = [weak](uint16_t stream, uint32_t ppid, binary data) {
			if (auto self = weak.lock()) self->onSctpMessage(stream, ppid, std::move(data));
		};
		callbacks.incomingReset = [weak](uint16_t stream) {
			if (auto self = weak.lock()) self->onSctpReset(stream);
		};
		// The channel is looked up for each report, since it may have been reset or closed since;
		// a stream no longer in mChannels is ignored.
		callbacks.bufferedAmount = [weak](uint16_t stream, size_t amount) {
			auto self = weak.lock();
			if (!self) return;
			std::unique_lock lock(self->mMutex);
			const auto it = self->mChannels.find(stream);
			auto core = it == self->mChannels.end() ? nullptr : it->second.core;
			lock.unlock();
			if (core) core->handleBufferedAmount(amount);
		};
		auto sctp = SctpTransport::Create(mDtls, mIce, kSctpPort, remotePort,
										  mConfig.mtu.value_or(DEFAULT_MTU), localMaxMessageSize(),
										  std::move(callbacks));
		// Set before start(), because onSctpConnected() gives up without mSctp and the DTLS data
		// callback drops packets without it. start() itself runs unlocked, so callbacks it raises
		// can take mMutex.
		mSctp = sctp;
		lock.unlock();
		try {
			sctp->start();
		} catch (const std::exception &e) {
			RTC_LOG(Error) << e.what();
			changeState(State::Failed);
		}
		break;
	}
	case DtlsTransport::State::Failed:
		changeState(State::Failed);
		closeAllChannels();
		break;
	case DtlsTransport::State::Closed:
		// The remote side closed the connection.
		changeState(State::Disconnected);
		closeAllChannels();
		break;
	default: break;
	}
}

// Assigns streams to the channels that waited for the DTLS role, then attaches them together with
// those that had a fixed id from the start.
void PeerConnectionCore::onSctpConnected() {
	std::vector<shared_ptr<DataChannelCore>> toAttach;
	shared_ptr<SctpTransport> sctp;
	{
		std::lock_guard lock(mMutex);
		if (mClosed || !mSctp) return;
		sctp = mSctp;
		const bool client = mDtls->isClient();
		for (auto &entry : mUnassignedChannels) {
			// Each assignment goes into mChannels before the next search, so ids do not repeat.
			// For a client with id 0 already taken, two waiting channels get 2 and 4; a server
			// would give them 1 and 3.
			const auto stream = nextStreamLocked(client);
			if (!stream) {
				entry.core->handleTransportClosed();
				continue;
			}
			entry.core->assignStream(*stream);
			mChannels.emplace(*stream, entry);
		}
		mUnassignedChannels.clear();
		for (auto &[stream, entry] : mChannels) toAttach.push_back(entry.core);
	}
	// Posted before the channels are attached, so the connection's event is queued ahead of what
	// attaching them raises.
	changeState(State::Connected);
	for (auto &core : toAttach) core->attach(sctp);
}

void PeerConnectionCore::onSctpClosed() {
	changeState(State::Disconnected);
	closeAllChannels();
}

// Hands a message to the channel on its stream. On a stream without a channel only a valid open
// request counts: it creates one that takes over the id the peer chose. Other messages there are
// dropped.
void PeerConnectionCore::onSctpMessage(uint16_t stream, uint32_t ppid, binary data) {
	mBytesReceived += data.size();
	std::unique_lock lock(mMutex);
	if (mClosed) return;
	const auto it = mChannels.find(stream);
	if (it != mChannels.end()) {
		auto core = it->second.core;
		lock.unlock();
		core->handleMessage(ppid, std::move(data));
		return;
	}
	if (ppid != PpidControl) return; // nothing opened on this stream
	const auto request = DecodeOpenRequest(data);
	if (!request) {
		RTC_LOG(Warning) << "Malformed data channel open request on stream " << stream;
		return;
	}
	auto core = std::make_shared<DataChannelCore>(newEventsLocked(), request->label,
												  request->protocol, request->reliability, false);
	core->assignStream(stream);
	core->setMaxMessageSize(remoteMaxMessageSizeLocked());
	ChannelEntry entry{std::make_shared<DataChannel>(core), core};
	mChannels.emplace(stream, entry);
	auto sctp = mSctp;
	lock.unlock();

	// Posted before acceptRemote(), so the new channel is announced ahead of anything that call
	// queues.
	emit([channel = entry.handle](Callbacks &cb) { Call(cb.mutex, cb.dataChannel, channel); });
	core->acceptRemote(sctp);
}

void PeerConnectionCore::onSctpReset(uint16_t stream) {
	std::unique_lock lock(mMutex);
	const auto it = mChannels.find(stream);
	if (it == mChannels.end()) return;
	auto core = it->second.core;
	// Removing the entry frees the stream id, so nextStreamLocked() can give it to a new channel.
	mChannels.erase(it);
	lock.unlock();
	core->handleRemoteReset();
}

// Gathers the cores under the lock and closes them outside it, so they may call back into the
// connection. Channels are forgotten, so a second call does not reach them again; tracks stay in
// mTracks, and each call closes them again.
void PeerConnectionCore::closeAllChannels() {
	std::vector<shared_ptr<DataChannelCore>> channels;
	std::vector<shared_ptr<TrackCore>> tracks;
	{
		std::lock_guard lock(mMutex);
		for (auto &[stream, entry] : mChannels) channels.push_back(entry.core);
		for (auto &entry : mUnassignedChannels) channels.push_back(entry.core);
		mChannels.clear();
		mUnassignedChannels.clear();
		for (auto &entry : mTracks) tracks.push_back(entry.core);
	}
	for (auto &channel : channels) channel->handleTransportClosed();
	for (auto &track : tracks) track->close();
}

// The first call does the work and later ones return at once, so an explicit close() followed by
// the destructor is fine.
void PeerConnectionCore::close() {
	shared_ptr<SctpTransport> sctp;
	shared_ptr<DtlsTransport> dtls;
	std::vector<weak_ptr<ChannelEvents>> events;
	{
		std::lock_guard lock(mMutex);
		if (mClosed) return;
		// Set before anything is stopped: from here on new channels, tracks and descriptions are
		// refused, and state reports from the stopping transports are ignored.
		mClosed = true;
		sctp = mSctp;
		dtls = mDtls;
		events = mAllEvents;
	}
	closeAllChannels();
	// Top down, so that the SCTP abort and the DTLS close_notify still reach the remote side.
	if (sctp) sctp->stop();
	if (dtls) dtls->stop();
	// mIce and mQueue are null when init() threw before creating them and the destructor calls
	// this. Without a queue no event was ever posted, so there is nothing more to deliver.
	if (mIce) mIce->stop();
	if (!mQueue) return;

	// The last events go out here, on the closing thread, before close() returns: once a
	// connection is closed (or destroyed) no callback of it starts any more.
	for (const auto &weak : events)
		if (auto channelEvents = weak.lock()) channelEvents->closeNow();
	{
		std::lock_guard lock(mMutex);
		// Written directly and not through changeState(), which would post its event to the queue
		// that is stopped next. Both states are in place before the final callbacks run, so a
		// callback that asks for them reads Closed.
		mState = State::Closed;
		mIceState = IceState::Closed;
	}
	mQueue->stop();
	// Called directly, as the queue has stopped by now, and outside mMutex, so these callbacks can
	// still use the connection's getters.
	Call(mCallbacks->mutex, mCallbacks->iceStateChange, IceState::Closed);
	Call(mCallbacks->mutex, mCallbacks->stateChange, State::Closed);
	// The user's callbacks often hold the connection; dropping them breaks that cycle.
	mCallbacks->reset();
}

// Makes the event channel for one data channel or track, delivering through the same mQueue as the
// connection's own events. mAllEvents holds it weakly, so close() can reach those still in use
// without keeping the others alive. The caller holds mMutex.
shared_ptr<ChannelEvents> PeerConnectionCore::newEventsLocked() {
	auto events = std::make_shared<ChannelEvents>(mQueue);
	// Channels a page opens and closes in a loop would otherwise leave an entry each until close.
	std::erase_if(mAllEvents, [](const weak_ptr<ChannelEvents> &entry) { return entry.expired(); });
	mAllEvents.push_back(events);
	return events;
}

} // namespace rtc::impl
