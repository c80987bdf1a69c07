#pragma once

#include "certificate.hpp"
#include "common.hpp"
#include "description.hpp"
#include "ice_transport.hpp"

#include <openssl/ssl.h>

namespace rtc::impl {

// Keying material for SRTP, exported once the handshake is done (RFC 5764): the client's and
// the server's master key and salt.
struct SrtpKeyingMaterial {
	unsigned long profile; // SRTP_AES128_CM_SHA1_80, SRTP_AEAD_AES_128_GCM, ...
	binary clientKey, clientSalt, serverKey, serverSalt;
};

// DTLS 1.2 over the ICE transport. The handshake, timers and received records run on the network
// thread; application data goes out from any thread. Datagrams that are RTP or RTCP (RFC 7983) are
// not DTLS: they pass to the media receiver untouched, and sendMedia() puts protected packets on the
// wire beside the DTLS records. That is where SRTP sits, keyed by srtpKeyingMaterial().
class DtlsTransport : public std::enable_shared_from_this<DtlsTransport> {
public:
	enum class State { Connecting, Connected, Failed, Closed };

	struct Callbacks {
		std::function<void(State state)> stateChange;
		std::function<void(binary data)> data;    // decrypted application data: SCTP packets
		std::function<void(binary packet)> media; // SRTP or SRTCP as received
	};

	// expected: the remote fingerprint from the SDP; unset disables the check.
	DtlsTransport(shared_ptr<IceTransport> ice, shared_ptr<Certificate> certificate,
				  optional<CertificateFingerprint> expected, bool client, size_t mtu,
				  Callbacks callbacks);
	~DtlsTransport();

	bool isClient() const { return mClient; }
	void start();                                  // once ICE is connected; network thread
	void input(const byte *data, size_t size);     // network thread, from any time on
	bool send(const byte *data, size_t size);      // any thread
	bool sendMedia(const byte *data, size_t size); // any thread
	void stop();                                   // sends close_notify, no more callbacks

	optional<SrtpKeyingMaterial> srtpKeyingMaterial() const;
	// During the handshake, with the lock held: pins the peer's certificate to the SDP fingerprint.
	bool acceptPeerCertificate(X509 *certificate);
	optional<string> remoteFingerprint() const;

private:
	static int BioWrite(BIO *bio, const char *data, int size);
	static int BioRead(BIO *bio, char *data, int size);
	static long BioCtrl(BIO *bio, int cmd, long num, void *ptr);

	void process(std::unique_lock<std::mutex> &lock); // handshake or read, with the lock held
	void scheduleTimer();
	void flush(std::vector<binary> &outgoing);
	void changeState(State state);

	shared_ptr<IceTransport> mIce;
	shared_ptr<Certificate> mCertificate;
	optional<CertificateFingerprint> mExpected;
	const bool mClient;
	Callbacks mCallbacks;

	mutable std::mutex mMutex; // the SSL object and what its BIO reads and writes
	SSL_CTX *mCtx = nullptr;
	SSL *mSsl = nullptr;
	const binary *mIncoming = nullptr;
	std::vector<binary> mOutgoing;
	State mState = State::Connecting;
	bool mIceConnected = false; // until then, what the handshake writes is held in mOutgoing
	bool mStopped = false;
	unsigned mTimerGeneration = 0;
	optional<SrtpKeyingMaterial> mKeys;
	optional<string> mRemoteFingerprint;
	bool mFingerprintMismatch = false;
	std::vector<binary> mReceived;
	optional<State> mPendingState;
};

} // namespace rtc::impl
