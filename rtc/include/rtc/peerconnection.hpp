#pragma once

#include "candidate.hpp"
#include "common.hpp"
#include "configuration.hpp"
#include "datachannel.hpp"
#include "description.hpp"
#include "reliability.hpp"
#include "track.hpp"

#include <chrono>
#include <iosfwd>

namespace rtc {

class MediaHandler;

namespace impl {
class PeerConnectionCore;
}

struct RTC_CPP_EXPORT DataChannelInit {
	Reliability reliability = {};
	bool negotiated = false;
	optional<uint16_t> id = nullopt;
	string protocol = "";
};

struct RTC_CPP_EXPORT LocalDescriptionInit {
	optional<string> iceUfrag;
	optional<string> icePwd;
};

// Callbacks run on the connection's own callback thread, never inside a call of the caller. close(),
// and the destruction of the last reference, stop every thread the connection started.
class RTC_CPP_EXPORT PeerConnection final {
public:
	enum class State : int {
		New = 0,
		Connecting = 1,
		Connected = 2,
		Disconnected = 3,
		Failed = 4,
		Closed = 5
	};

	enum class IceState : int {
		New = 0,
		Checking = 1,
		Connected = 2,
		Completed = 3,
		Failed = 4,
		Disconnected = 5,
		Closed = 6
	};

	enum class GatheringState : int { New = 0, InProgress = 1, Complete = 2 };

	enum class SignalingState : int {
		Stable = 0,
		HaveLocalOffer = 1,
		HaveRemoteOffer = 2,
		HaveLocalPranswer = 3,
		HaveRemotePranswer = 4,
	};

	PeerConnection();
	// Throws std::invalid_argument for a configuration it cannot honour.
	PeerConnection(Configuration config);
	~PeerConnection();

	PeerConnection(const PeerConnection &) = delete;
	PeerConnection &operator=(const PeerConnection &) = delete;

	void close();

	const Configuration *config() const;
	State state() const;
	IceState iceState() const;
	GatheringState gatheringState() const;
	SignalingState signalingState() const;
	bool negotiationNeeded() const;
	bool hasMedia() const;
	optional<Description> localDescription() const;
	optional<Description> remoteDescription() const;
	size_t remoteMaxMessageSize() const;
	optional<string> localAddress() const;  // "IP:PORT" of the selected pair
	optional<string> remoteAddress() const; // "IP:PORT" of the selected pair
	// False, leaving both untouched, until ICE has selected a pair; either pointer may be null.
	bool getSelectedCandidatePair(Candidate *local, Candidate *remote);
	uint16_t maxDataChannelId() const;

	// The description is made at once; onLocalDescription delivers it, and gathering starts.
	void setLocalDescription(Description::Type type = Description::Type::Unspec,
							 LocalDescriptionInit init = {});
	// Throws std::invalid_argument for a description that does not fit the signalling state or lacks
	// ICE credentials or a fingerprint; std::logic_error after close().
	void setRemoteDescription(Description description);
	// Throws std::invalid_argument for a candidate that cannot be parsed or has an unknown mid,
	// std::logic_error when no remote description is set.
	void addRemoteCandidate(Candidate candidate);
	void gatherLocalCandidates(std::vector<IceServer> additionalIceServers = {});

	void setMediaHandler(shared_ptr<MediaHandler> handler);
	shared_ptr<MediaHandler> getMediaHandler();

	[[nodiscard]] shared_ptr<DataChannel> createDataChannel(string label,
															DataChannelInit init = {});
	void onDataChannel(std::function<void(std::shared_ptr<DataChannel> dataChannel)> callback);

	// Call setLocalDescription() afterwards to negotiate the track.
	[[nodiscard]] shared_ptr<Track> addTrack(Description::Media description);
	void onTrack(std::function<void(std::shared_ptr<Track> track)> callback);

	void onLocalDescription(std::function<void(Description description)> callback);
	void onLocalCandidate(std::function<void(Candidate candidate)> callback);
	void onStateChange(std::function<void(State state)> callback);
	void onIceStateChange(std::function<void(IceState state)> callback);
	void onGatheringStateChange(std::function<void(GatheringState state)> callback);
	void onSignalingStateChange(std::function<void(SignalingState state)> callback);

	void resetCallbacks();

	CertificateFingerprint remoteFingerprint();

	size_t bytesSent();
	size_t bytesReceived();
	optional<std::chrono::milliseconds> rtt();

private:
	shared_ptr<impl::PeerConnectionCore> mCore;
};

RTC_CPP_EXPORT std::ostream &operator<<(std::ostream &out, PeerConnection::State state);
RTC_CPP_EXPORT std::ostream &operator<<(std::ostream &out, PeerConnection::IceState state);
RTC_CPP_EXPORT std::ostream &operator<<(std::ostream &out, PeerConnection::GatheringState state);
RTC_CPP_EXPORT std::ostream &operator<<(std::ostream &out, PeerConnection::SignalingState state);

} // namespace rtc
