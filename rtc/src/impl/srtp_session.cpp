/*
 * Turns RTP and RTCP into their protected form and back, working on a copy so that the caller's
 * bytes stay as they are. The constructor sets up libsrtp and builds one session per direction.
 * protect() and unprotect() then tell RTCP from RTP, refuse implausible input and call libsrtp
 * under that direction's lock.
 */
#include "srtp_session.hpp"

#include "rtp.hpp"

#include <srtp2/srtp.h>

#include <stdexcept>

namespace rtc::impl {

namespace {

// Room libsrtp may write past the packet: tag, MKI, and for SRTCP the index word.
constexpr size_t TrailerRoom = SRTP_MAX_TRAILER_LEN + 4;

// If srtp_init() fails, the exception leaves the flag unset, so the next session tries again.
void InitLibrary() {
	static std::once_flag once;
	std::call_once(once, [] {
		if (srtp_init() != srtp_err_status_ok)
			throw std::runtime_error("SRTP library initialisation failed");
	});
}

srtp_t CreateSession(SrtpProfile profile, const SrtpKeys &keys, srtp_ssrc_type_t direction) {
	srtp_policy_t policy{};
	size_t keySize, saltSize;
	if (profile == SrtpProfile::AeadAes128Gcm) {
		srtp_crypto_policy_set_aes_gcm_128_16_auth(&policy.rtp);
		srtp_crypto_policy_set_aes_gcm_128_16_auth(&policy.rtcp);
		keySize = SRTP_AES_128_KEY_LEN;
		saltSize = SRTP_AEAD_SALT_LEN;
	} else {
		srtp_crypto_policy_set_rtp_default(&policy.rtp);
		srtp_crypto_policy_set_rtcp_default(&policy.rtcp);
		keySize = SRTP_AES_128_KEY_LEN;
		saltSize = SRTP_SALT_LEN;
	}
	// libsrtp gets a bare pointer and cannot notice a short key, so the sizes are checked here.
	if (keys.key.size() != keySize || keys.salt.size() != saltSize)
		throw std::runtime_error("SRTP key or salt of the wrong size");

	// libsrtp expects the salt directly behind the key: 16 + 12 bytes for GCM, 16 + 14 otherwise.
	binary master(keys.key);
	master.insert(master.end(), keys.salt.begin(), keys.salt.end());
	policy.ssrc.type = direction;
	policy.key = reinterpret_cast<unsigned char *>(master.data());
	policy.window_size = 1024;
	// A NACK answer sends a packet again as it was, under the same index.
	policy.allow_repeat_tx = 1;

	srtp_t session = nullptr;
	if (srtp_create(&session, &policy) != srtp_err_status_ok)
		throw std::runtime_error("SRTP session creation failed");
	return session;
}

// What is not RTP version 2, what libsrtp would read past and what cannot be a UDP payload are
// refused before they get there.
bool Plausible(const byte *data, size_t size, bool rtcp) {
	// The size test comes first so that data[0] exists. The top two bits are the version: 0x80 >>
	// 6 is 2.
	return size >= (rtcp ? sizeof(RtcpHeader) + 4 : sizeof(RtpHeader)) && size <= 0xFFFF &&
		   std::to_integer<unsigned>(data[0]) >> 6 == 2;
}

} // namespace

SrtpSession::SrtpSession(SrtpProfile profile, const SrtpKeys &local, const SrtpKeys &remote) {
	InitLibrary();
	mOutbound = CreateSession(profile, local, ssrc_any_outbound);
	try {
		mInbound = CreateSession(profile, remote, ssrc_any_inbound);
	} catch (...) {
		// The destructor does not run when a constructor throws, so the first session is freed
		// here.
		srtp_dealloc(mOutbound);
		throw;
	}
}

SrtpSession::~SrtpSession() {
	srtp_dealloc(mInbound);
	srtp_dealloc(mOutbound);
}

optional<binary> SrtpSession::protect(const byte *data, size_t size) {
	binary packet(size + TrailerRoom);
	std::copy(data, data + size, packet.begin());
	bool rtcp = IsRtcp(packet);
	if (!Plausible(data, size, rtcp)) return nullopt;
	// Goes in as the packet's length without the spare room and comes back with the trailer added;
	// the resize below cuts off what was not used.
	int length = int(size);
	srtp_err_status_t status;
	{
		std::lock_guard lock(mOutboundMutex);
		status = rtcp ? srtp_protect_rtcp(mOutbound, packet.data(), &length)
					  : srtp_protect(mOutbound, packet.data(), &length);
	}
	if (status != srtp_err_status_ok) return nullopt;
	packet.resize(size_t(length));
	return packet;
}

optional<binary> SrtpSession::unprotect(const byte *data, size_t size) {
	binary packet(data, data + size);
	bool rtcp = IsRtcp(packet);
	if (!Plausible(data, size, rtcp)) return nullopt;
	// Comes back shorter, without the authentication tag.
	int length = int(size);
	srtp_err_status_t status;
	{
		std::lock_guard lock(mInboundMutex);
		status = rtcp ? srtp_unprotect_rtcp(mInbound, packet.data(), &length)
					  : srtp_unprotect(mInbound, packet.data(), &length);
	}
	if (status != srtp_err_status_ok) return nullopt;
	packet.resize(size_t(length));
	return packet;
}

} // namespace rtc::impl
