#include "dtls_transport.hpp"
#include "log.hpp"

#include <openssl/err.h>
#include <openssl/srtp.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace rtc::impl {

namespace {

constexpr size_t kUdpIpOverhead = 48; // IPv6 + UDP headers, the worse case
constexpr size_t kMaxDatagram = 65536;
constexpr size_t kRecordHeader = 13;
// A lost flight is sent again after 100 ms, then after twice as long each time, as browsers do;
// OpenSSL's own first wait of a second would hold up every connection that loses one.
constexpr unsigned kInitialRetransmitUs = 100 * 1000;
constexpr unsigned kMaxRetransmitUs = 60 * 1000 * 1000;

unsigned RetransmitTimeout(SSL *, unsigned previousUs) {
	if (previousUs == 0) return kInitialRetransmitUs;
	return std::min(previousUs * 2, kMaxRetransmitUs);
}

// The shortest protected record the negotiated cipher can produce: explicit nonce and tag for
// AES-GCM, the tag alone for ChaCha20-Poly1305 (all our ciphers are AEAD).
size_t MinimumProtectedRecord(const SSL *ssl) {
	const SSL_CIPHER *cipher = SSL_get_current_cipher(ssl);
	if (!cipher) return 0;
	switch (SSL_CIPHER_get_cipher_nid(cipher)) {
	case NID_aes_128_gcm:
	case NID_aes_256_gcm: return 8 + 16;
	case NID_chacha20_poly1305: return 16;
	default: return 0;
	}
}

// Drops, in place, the records of a protected epoch that are too short to be genuine (RFC 6347
// 4.1.2.7: invalid records are discarded silently); a record cut off by the datagram's end ends it.
// The kept records move forward only once one was dropped.
void DropShortRecords(binary &datagram, size_t minimum) {
	size_t at = 0, kept = 0;
	while (at + kRecordHeader <= datagram.size()) {
		const auto byteAt = [&](size_t i) { return std::to_integer<size_t>(datagram[at + i]); };
		const size_t epoch = byteAt(3) << 8 | byteAt(4);
		const size_t length = byteAt(11) << 8 | byteAt(12);
		const size_t end = at + kRecordHeader + length;
		if (end > datagram.size()) break;
		if (epoch == 0 || length >= minimum) {
			if (kept != at)
				std::copy(datagram.begin() + static_cast<std::ptrdiff_t>(at),
						  datagram.begin() + static_cast<std::ptrdiff_t>(end),
						  datagram.begin() + static_cast<std::ptrdiff_t>(kept));
			kept += end - at;
		}
		at = end;
	}
	datagram.resize(kept);
}

BIO_METHOD *Method() {
	static BIO_METHOD *method = [] {
		BIO_METHOD *m = BIO_meth_new(BIO_TYPE_BIO | BIO_get_new_index(), "rtc-dtls-over-ice");
		return m;
	}();
	return method;
}

string OpenSslError() {
	const unsigned long code = ERR_get_error();
	ERR_clear_error();
	if (!code) return "unknown error";
	char text[256];
	ERR_error_string_n(code, text, sizeof(text));
	return text;
}

// Self-signed by design: the fingerprint from the SDP is what authenticates the peer, checked
// during the handshake so that a mismatch fails it on both sides with an alert.
int VerifyPeer(int, X509_STORE_CTX *store) {
	auto *ssl =
		static_cast<SSL *>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
	auto *self = ssl ? static_cast<DtlsTransport *>(SSL_get_app_data(ssl)) : nullptr;
	if (!self) return 0;
	if (X509_STORE_CTX_get_error_depth(store) != 0)
		return 1; // only the peer's own certificate is pinned
	return self->acceptPeerCertificate(X509_STORE_CTX_get0_cert(store)) ? 1 : 0;
}

// RFC 5764: the client's key, the server's key, the client's salt, the server's salt.
optional<SrtpKeyingMaterial> ExportSrtpKeys(SSL *ssl) {
	const SRTP_PROTECTION_PROFILE *profile = SSL_get_selected_srtp_profile(ssl);
	if (!profile) return nullopt;
	const size_t keySize = 16;
	const size_t saltSize = profile->id == SRTP_AEAD_AES_128_GCM ? 12 : 14;
	binary material(2 * (keySize + saltSize));
	if (SSL_export_keying_material(ssl, reinterpret_cast<unsigned char *>(material.data()),
								   material.size(), "EXTRACTOR-dtls_srtp", 19, nullptr, 0, 0) != 1)
		return nullopt;
	const auto *p = material.data();
	SrtpKeyingMaterial keys{profile->id, {}, {}, {}, {}};
	keys.clientKey.assign(p, p + keySize);
	keys.serverKey.assign(p + keySize, p + 2 * keySize);
	keys.clientSalt.assign(p + 2 * keySize, p + 2 * keySize + saltSize);
	keys.serverSalt.assign(p + 2 * keySize + saltSize, p + 2 * (keySize + saltSize));
	return keys;
}

} // namespace

DtlsTransport::DtlsTransport(shared_ptr<IceTransport> ice, shared_ptr<Certificate> certificate,
							 optional<CertificateFingerprint> expected, bool client, size_t mtu,
							 Callbacks callbacks)
	: mIce(std::move(ice)), mCertificate(std::move(certificate)), mExpected(std::move(expected)),
	  mClient(client), mCallbacks(std::move(callbacks)) {
	static const bool methodReady = [] {
		BIO_METHOD *m = Method();
		BIO_meth_set_write(m, BioWrite);
		BIO_meth_set_read(m, BioRead);
		BIO_meth_set_ctrl(m, BioCtrl);
		BIO_meth_set_create(m, [](BIO *bio) {
			BIO_set_init(bio, 1);
			return 1;
		});
		BIO_meth_set_destroy(m, [](BIO *) { return 1; });
		return true;
	}();
	(void)methodReady;

	mCtx = SSL_CTX_new(DTLS_method());
	if (!mCtx) throw std::runtime_error("DTLS: " + OpenSslError());
	SSL_CTX_set_min_proto_version(mCtx, DTLS1_2_VERSION);
	SSL_CTX_set_max_proto_version(mCtx, DTLS1_2_VERSION);
	SSL_CTX_set_cipher_list(mCtx, "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES256-GCM-SHA384:"
								  "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-AES128-GCM-SHA256:"
								  "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-RSA-CHACHA20-POLY1305");
	SSL_CTX_set_options(mCtx, SSL_OP_NO_QUERY_MTU | SSL_OP_NO_TICKET | SSL_OP_NO_RENEGOTIATION);
	SSL_CTX_set_verify(mCtx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, VerifyPeer);
	SSL_CTX_set_read_ahead(mCtx, 1);
	// Returns 0 on success, unlike most of the API.
	if (SSL_CTX_set_tlsext_use_srtp(mCtx, "SRTP_AEAD_AES_128_GCM:SRTP_AES128_CM_SHA1_80") != 0 ||
		SSL_CTX_use_certificate(mCtx, mCertificate->x509()) != 1 ||
		SSL_CTX_use_PrivateKey(mCtx, mCertificate->key()) != 1) {
		SSL_CTX_free(mCtx);
		throw std::runtime_error("DTLS: " + OpenSslError());
	}

	mSsl = SSL_new(mCtx);
	SSL_set_app_data(mSsl, this);
	BIO *bio = BIO_new(Method());
	BIO_set_data(bio, this);
	SSL_set_bio(mSsl, bio, bio);
	DTLS_set_timer_cb(mSsl, RetransmitTimeout);
	SSL_set_mtu(mSsl, static_cast<long>(mtu - kUdpIpOverhead));
	DTLS_set_link_mtu(mSsl, static_cast<long>(mtu - kUdpIpOverhead));
	if (mClient)
		SSL_set_connect_state(mSsl);
	else
		SSL_set_accept_state(mSsl);
}

DtlsTransport::~DtlsTransport() {
	SSL_free(mSsl);
	SSL_CTX_free(mCtx);
}

void DtlsTransport::start() {
	std::unique_lock lock(mMutex);
	if (mStopped) return;
	mIceConnected = true;
	process(lock);
}

void DtlsTransport::input(const byte *data, size_t size) {
	if (size == 0) return;
	const auto first = std::to_integer<unsigned>(data[0]);
	if (first >= 128 && first <= 191) {
		if (mCallbacks.media) mCallbacks.media(binary(data, data + size));
		return;
	}
	if (first < 20 || first > 63)
		return; // neither DTLS nor media: STUN is libnice's, anything else is noise

	std::unique_lock lock(mMutex);
	if (mStopped) return;
	binary datagram(data, data + size);
	// Some OpenSSL versions answer a record too short for the cipher with a fatal alert.
	if (mState == State::Connected) {
		DropShortRecords(datagram, MinimumProtectedRecord(mSsl));
		if (datagram.empty()) return;
	}
	mIncoming = &datagram;
	process(lock);
}

// Runs the handshake, or reads what the incoming datagram holds, then hands over what it produced
// outside the lock.
void DtlsTransport::process(std::unique_lock<std::mutex> &lock) {
	std::vector<binary> received;
	optional<State> newState;
	if (mState == State::Connecting) {
		const int rc = SSL_do_handshake(mSsl);
		if (rc == 1) {
			mKeys = ExportSrtpKeys(mSsl);
			newState = State::Connected;
		} else {
			const int error = SSL_get_error(mSsl, rc);
			if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
				RTC_LOG(Error) << "DTLS handshake failed: "
							   << (mFingerprintMismatch
									   ? "the remote certificate does not match the SDP fingerprint"
									   : OpenSslError());
				newState = State::Failed;
			}
		}
	}
	if (!newState && mState == State::Connected) {
		static thread_local std::vector<char> buffer(kMaxDatagram);
		while (true) {
			const int rc = SSL_read(mSsl, buffer.data(), static_cast<int>(buffer.size()));
			if (rc > 0) {
				const auto *bytes = reinterpret_cast<const byte *>(buffer.data());
				received.emplace_back(bytes, bytes + rc);
				continue;
			}
			const int error = SSL_get_error(mSsl, rc);
			if (error == SSL_ERROR_ZERO_RETURN) {
				newState = State::Closed;
			} else if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
				RTC_LOG(Warning) << "DTLS read failed: " << OpenSslError();
				newState = State::Failed;
			}
			break;
		}
	}
	mIncoming = nullptr;
	if (newState) mState = *newState;
	// Before ICE has a pair, a flight would be lost: it waits for start(), and so does its timer.
	std::vector<binary> outgoing;
	if (mIceConnected) {
		if (mState == State::Connecting) scheduleTimer();
		std::swap(outgoing, mOutgoing);
	}
	lock.unlock();

	flush(outgoing);
	if (newState == State::Connected) changeState(State::Connected);
	for (auto &data : received)
		if (mCallbacks.data) mCallbacks.data(std::move(data));
	if (newState && newState != State::Connected) changeState(*newState);
}

void DtlsTransport::scheduleTimer() {
	timeval timeout{};
	if (!DTLSv1_get_timeout(mSsl, &timeout)) return;
	const unsigned ms = static_cast<unsigned>(timeout.tv_sec * 1000 + timeout.tv_usec / 1000);
	const unsigned generation = ++mTimerGeneration;
	mIce->postDelayed(ms == 0 ? 1 : ms, [weak = weak_from_this(), generation] {
		auto self = weak.lock();
		if (!self) return;
		std::unique_lock lock(self->mMutex);
		if (self->mStopped || generation != self->mTimerGeneration ||
			self->mState != State::Connecting)
			return;
		if (DTLSv1_handle_timeout(self->mSsl) < 0) {
			self->mState = State::Failed;
			lock.unlock();
			RTC_LOG(Error) << "DTLS handshake timed out";
			self->changeState(State::Failed);
			return;
		}
		self->process(lock);
	});
}

bool DtlsTransport::acceptPeerCertificate(X509 *certificate) {
	const string algorithm =
		mExpected ? CertificateFingerprint::AlgorithmIdentifier(mExpected->algorithm) : "sha-256";
	mRemoteFingerprint = Certificate::Fingerprint(certificate, algorithm);
	mFingerprintMismatch = mExpected && *mRemoteFingerprint != mExpected->value;
	return !mFingerprintMismatch;
}

bool DtlsTransport::send(const byte *data, size_t size) {
	std::unique_lock lock(mMutex);
	if (mStopped || mState != State::Connected) return false;
	const int rc = SSL_write(mSsl, data, static_cast<int>(size));
	std::vector<binary> outgoing;
	std::swap(outgoing, mOutgoing);
	lock.unlock();
	flush(outgoing);
	return rc > 0;
}

bool DtlsTransport::sendMedia(const byte *data, size_t size) {
	{
		std::lock_guard lock(mMutex);
		if (mStopped || mState != State::Connected) return false;
	}
	return mIce->send(data, size);
}

void DtlsTransport::stop() {
	std::unique_lock lock(mMutex);
	if (mStopped) return;
	if (mState == State::Connected) SSL_shutdown(mSsl);
	mStopped = true;
	++mTimerGeneration;
	std::vector<binary> outgoing;
	std::swap(outgoing, mOutgoing);
	lock.unlock();
	flush(outgoing);
}

optional<SrtpKeyingMaterial> DtlsTransport::srtpKeyingMaterial() const {
	std::lock_guard lock(mMutex);
	return mKeys;
}

optional<string> DtlsTransport::remoteFingerprint() const {
	std::lock_guard lock(mMutex);
	return mRemoteFingerprint;
}

void DtlsTransport::flush(std::vector<binary> &outgoing) {
	for (const auto &datagram : outgoing) mIce->send(datagram.data(), datagram.size());
}

void DtlsTransport::changeState(State state) {
	{
		std::lock_guard lock(mMutex);
		if (mStopped) return;
	}
	if (mCallbacks.stateChange) mCallbacks.stateChange(state);
}

int DtlsTransport::BioWrite(BIO *bio, const char *data, int size) {
	auto *self = static_cast<DtlsTransport *>(BIO_get_data(bio));
	if (size <= 0) return 0;
	const auto *bytes = reinterpret_cast<const byte *>(data);
	self->mOutgoing.emplace_back(bytes, bytes + size);
	return size;
}

int DtlsTransport::BioRead(BIO *bio, char *data, int size) {
	auto *self = static_cast<DtlsTransport *>(BIO_get_data(bio));
	BIO_clear_retry_flags(bio);
	if (!self->mIncoming) {
		BIO_set_retry_read(bio);
		return -1;
	}
	const binary &datagram = *self->mIncoming;
	self->mIncoming = nullptr;
	const int n = std::min(size, static_cast<int>(datagram.size()));
	std::memcpy(data, datagram.data(), static_cast<size_t>(n));
	return n;
}

long DtlsTransport::BioCtrl(BIO *, int cmd, long, void *) {
	switch (cmd) {
	case BIO_CTRL_FLUSH: return 1;
	case BIO_CTRL_DGRAM_QUERY_MTU: return 0;
	case BIO_CTRL_WPENDING:
	case BIO_CTRL_PENDING: return 0;
	default: return 0;
	}
}

} // namespace rtc::impl
