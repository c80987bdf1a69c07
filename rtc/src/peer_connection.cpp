#include "peerconnection.hpp"
#include "peer_connection_core.hpp"

#include <ostream>

namespace rtc {

namespace {

template <typename Slot, typename F>
void Set(impl::PeerConnectionCore &core, Slot slot, F callback) {
	auto &callbacks = core.callbacks();
	std::lock_guard lock(callbacks.mutex);
	callbacks.*slot = std::move(callback);
}

} // namespace

PeerConnection::PeerConnection() : PeerConnection(Configuration()) {}

PeerConnection::PeerConnection(Configuration config)
	: mCore(impl::PeerConnectionCore::Create(std::move(config))) {}

PeerConnection::~PeerConnection() { mCore->close(); }

void PeerConnection::close() { mCore->close(); }

const Configuration *PeerConnection::config() const { return &mCore->config(); }
PeerConnection::State PeerConnection::state() const { return mCore->state(); }
PeerConnection::IceState PeerConnection::iceState() const { return mCore->iceState(); }
PeerConnection::GatheringState PeerConnection::gatheringState() const {
	return mCore->gatheringState();
}
PeerConnection::SignalingState PeerConnection::signalingState() const {
	return mCore->signalingState();
}
bool PeerConnection::negotiationNeeded() const { return mCore->negotiationNeeded(); }
bool PeerConnection::hasMedia() const { return mCore->hasMedia(); }
optional<Description> PeerConnection::localDescription() const { return mCore->localDescription(); }
optional<Description> PeerConnection::remoteDescription() const {
	return mCore->remoteDescription();
}
size_t PeerConnection::remoteMaxMessageSize() const { return mCore->remoteMaxMessageSize(); }
optional<string> PeerConnection::localAddress() const { return mCore->localAddress(); }
optional<string> PeerConnection::remoteAddress() const { return mCore->remoteAddress(); }

bool PeerConnection::getSelectedCandidatePair(Candidate *local, Candidate *remote) {
	auto pair = mCore->selectedCandidatePair();
	if (!pair) return false;
	if (local) *local = std::move(pair->first);
	if (remote) *remote = std::move(pair->second);
	return true;
}
uint16_t PeerConnection::maxDataChannelId() const { return 65534; }

void PeerConnection::setLocalDescription(Description::Type type, LocalDescriptionInit init) {
	mCore->setLocalDescription(type, std::move(init));
}

void PeerConnection::setRemoteDescription(Description description) {
	mCore->setRemoteDescription(std::move(description));
}

void PeerConnection::addRemoteCandidate(Candidate candidate) {
	mCore->addRemoteCandidate(std::move(candidate));
}

void PeerConnection::gatherLocalCandidates(std::vector<IceServer> additionalIceServers) {
	mCore->gatherLocalCandidates(std::move(additionalIceServers));
}

void PeerConnection::setMediaHandler(shared_ptr<MediaHandler> handler) {
	Set(*mCore, &impl::PeerConnectionCore::Callbacks::mediaHandler, std::move(handler));
}

shared_ptr<MediaHandler> PeerConnection::getMediaHandler() {
	auto &callbacks = mCore->callbacks();
	std::lock_guard lock(callbacks.mutex);
	return callbacks.mediaHandler;
}

shared_ptr<DataChannel> PeerConnection::createDataChannel(string label, DataChannelInit init) {
	return mCore->createDataChannel(std::move(label), std::move(init));
}

void PeerConnection::onDataChannel(std::function<void(std::shared_ptr<DataChannel>)> callback) {
	Set(*mCore, &impl::PeerConnectionCore::Callbacks::dataChannel, std::move(callback));
}

shared_ptr<Track> PeerConnection::addTrack(Description::Media description) {
	return mCore->addTrack(std::move(description));
}

void PeerConnection::onTrack(std::function<void(std::shared_ptr<Track>)> callback) {
	Set(*mCore, &impl::PeerConnectionCore::Callbacks::track, std::move(callback));
}

void PeerConnection::onLocalDescription(std::function<void(Description)> callback) {
	Set(*mCore, &impl::PeerConnectionCore::Callbacks::localDescription, std::move(callback));
}

void PeerConnection::onLocalCandidate(std::function<void(Candidate)> callback) {
	Set(*mCore, &impl::PeerConnectionCore::Callbacks::localCandidate, std::move(callback));
}

void PeerConnection::onStateChange(std::function<void(State)> callback) {
	Set(*mCore, &impl::PeerConnectionCore::Callbacks::stateChange, std::move(callback));
}

void PeerConnection::onIceStateChange(std::function<void(IceState)> callback) {
	Set(*mCore, &impl::PeerConnectionCore::Callbacks::iceStateChange, std::move(callback));
}

void PeerConnection::onGatheringStateChange(std::function<void(GatheringState)> callback) {
	Set(*mCore, &impl::PeerConnectionCore::Callbacks::gatheringStateChange, std::move(callback));
}

void PeerConnection::onSignalingStateChange(std::function<void(SignalingState)> callback) {
	Set(*mCore, &impl::PeerConnectionCore::Callbacks::signalingStateChange, std::move(callback));
}

void PeerConnection::resetCallbacks() { mCore->callbacks().reset(); }

CertificateFingerprint PeerConnection::remoteFingerprint() {
	return {CertificateFingerprint::Algorithm::Sha256, mCore->remoteFingerprint().value_or("")};
}

size_t PeerConnection::bytesSent() { return mCore->bytesSent(); }
size_t PeerConnection::bytesReceived() { return mCore->bytesReceived(); }
optional<std::chrono::milliseconds> PeerConnection::rtt() { return nullopt; }

std::ostream &operator<<(std::ostream &out, PeerConnection::State state) {
	static const char *names[] = {"new",          "connecting", "connected",
								  "disconnected", "failed",     "closed"};
	const int i = static_cast<int>(state);
	return out << (i >= 0 && i < 6 ? names[i] : "unknown");
}

std::ostream &operator<<(std::ostream &out, PeerConnection::IceState state) {
	static const char *names[] = {"new",    "checking",     "connected", "completed",
								  "failed", "disconnected", "closed"};
	const int i = static_cast<int>(state);
	return out << (i >= 0 && i < 7 ? names[i] : "unknown");
}

std::ostream &operator<<(std::ostream &out, PeerConnection::GatheringState state) {
	static const char *names[] = {"new", "in-progress", "complete"};
	const int i = static_cast<int>(state);
	return out << (i >= 0 && i < 3 ? names[i] : "unknown");
}

std::ostream &operator<<(std::ostream &out, PeerConnection::SignalingState state) {
	static const char *names[] = {"stable", "have-local-offer", "have-remote-offer",
								  "have-local-pranswer", "have-remote-pranswer"};
	const int i = static_cast<int>(state);
	return out << (i >= 0 && i < 5 ? names[i] : "unknown");
}

} // namespace rtc
