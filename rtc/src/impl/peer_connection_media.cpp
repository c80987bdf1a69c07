// The media half of the connection: SRTP keyed from the DTLS handshake (RFC 5764), every track on
// the one transport with the data channel, RTCP multiplexed with RTP.
#include "log.hpp"
#include "peer_connection_core.hpp"

#include <openssl/srtp.h>

namespace rtc::impl {

namespace {

// Takes the numeric id of the profile that DTLS negotiated. Only these two suites map to a session
// type; another id gives nullopt, and startMedia then leaves the tracks closed.
optional<SrtpProfile> ProfileOf(unsigned long id) {
	switch (id) {
	case SRTP_AES128_CM_SHA1_80: return SrtpProfile::AesCm128HmacSha1_80;
	case SRTP_AEAD_AES_128_GCM: return SrtpProfile::AeadAes128Gcm;
	default: return nullopt;
	}
}

// The result points into remote, so it is good only while that description stays unchanged;
// startMedia uses it under mMutex. Null means the peer has no media section with this mid or has
// removed it.
const Description::Media *RemoteSection(const Description &remote, const string &mid) {
	for (int i = 0; i < remote.mediaCount(); ++i) {
		auto entry = remote.media(i);
		if (auto *media = std::get_if<const Description::Media *>(&entry))
			if ((*media)->mid() == mid && !(*media)->isRemoved()) return *media;
	}
	return nullptr;
}

} // namespace

void PeerConnectionCore::startMedia() {
	std::unique_lock lock(mMutex);
	if (mClosed || mTracks.empty() || !mDtls || !mRemote) return;
	const auto keys = mDtls->srtpKeyingMaterial();
	const auto profile = keys ? ProfileOf(keys->profile) : nullopt;
	if (!profile) {
		RTC_LOG(Error) << "DTLS negotiated no usable SRTP profile; the tracks stay closed";
		return;
	}
	// Both sides derive the same two key sets, and the DTLS role decides which is whose: a client
	// passes its client keys first and the server keys second, a server the reverse.
	const SrtpKeys clientKeys{keys->clientKey, keys->clientSalt};
	const SrtpKeys serverKeys{keys->serverKey, keys->serverSalt};
	const bool client = mDtls->isClient();
	try {
		mSrtp = std::make_shared<SrtpSession>(*profile, client ? clientKeys : serverKeys,
											  client ? serverKeys : clientKeys);
	} catch (const std::exception &e) {
		RTC_LOG(Error) << e.what() << "; the tracks stay closed";
		return;
	}

	// A track opens when the peer accepted its section.
	mMediaRoutes.clear();
	mMediaTracks.clear();
	// Routes and tracks are pushed in pairs, so index i means the same track in both vectors. A
	// track skipped here gets neither an entry nor an open().
	for (const auto &track : mTracks) {
		const auto local = track.core->description();
		const auto *remote = RemoteSection(*mRemote, local.mid());
		if (!remote) continue;
		mMediaRoutes.push_back({local.getSSRCs(), remote->getSSRCs(), remote->payloadTypes()});
		mMediaTracks.push_back(track.core);
	}
	// Opened from a copy after unlocking: a track that sent while opening would enter sendMedia,
	// which takes mMutex again.
	const auto tracks = mMediaTracks;
	lock.unlock();
	for (const auto &track : tracks) track->open();
}

// Decryption runs outside the lock on a held reference to the session; the lock is retaken only to
// turn route indices into tracks.
void PeerConnectionCore::onMedia(binary packet) {
	std::unique_lock lock(mMutex);
	const auto srtp = mSrtp;
	lock.unlock();
	if (!srtp) return; // before the keys, nothing can be checked
	auto plain = srtp->unprotect(packet.data(), packet.size());
	if (!plain) {
		RTC_LOG(Verbose) << "Dropped an SRTP packet that did not check out";
		return;
	}

	lock.lock();
	std::vector<shared_ptr<TrackCore>> targets;
	for (size_t index : RouteIncoming(*plain, mMediaRoutes)) targets.push_back(mMediaTracks[index]);
	lock.unlock();
	// Each target needs its own buffer, so with three targets the first two get copies and the
	// last takes the original by move.
	for (size_t i = 0; i < targets.size(); ++i)
		targets[i]->receive(i + 1 == targets.size() ? make_message(std::move(*plain))
													: make_message(binary(*plain)));
}

// Safe to call from several threads as far as the members go: both pointers are copied under
// mMutex and the byte counter is atomic.
bool PeerConnectionCore::sendMedia(message_ptr message) {
	shared_ptr<DtlsTransport> dtls;
	shared_ptr<SrtpSession> srtp;
	{
		std::lock_guard lock(mMutex);
		dtls = mDtls;
		srtp = mSrtp;
	}
	if (!dtls || !srtp || !message) return false;
	auto packet = srtp->protect(message->data(), message->size());
	if (!packet) return false;
	mBytesSent += packet->size();
	return dtls->sendMedia(packet->data(), packet->size());
}

} // namespace rtc::impl
