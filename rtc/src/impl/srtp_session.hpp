#pragma once

#include "common.hpp"

#include <mutex>

struct srtp_ctx_t_;

namespace rtc::impl {

enum class SrtpProfile { AesCm128HmacSha1_80, AeadAes128Gcm };

struct SrtpKeys {
	binary key;
	binary salt;
};

// SRTP and SRTCP for one transport (RFC 3711): what this side sends is protected with its own
// keys, what it receives is checked and decrypted with the peer's. RTP and RTCP are told apart by
// their packet type (RFC 5761). Sending may happen on several threads, receiving on one; the two
// directions use separate libsrtp sessions, each behind its own lock.
class SrtpSession {
public:
	// Throws std::runtime_error when libsrtp refuses the keys.
	SrtpSession(SrtpProfile profile, const SrtpKeys &local, const SrtpKeys &remote);
	~SrtpSession();
	SrtpSession(const SrtpSession &) = delete;
	SrtpSession &operator=(const SrtpSession &) = delete;

	// Nothing when libsrtp refuses the packet (too short, not RTP, a replay, a bad tag).
	optional<binary> protect(const byte *data, size_t size);
	optional<binary> unprotect(const byte *data, size_t size);

private:
	std::mutex mOutboundMutex;
	srtp_ctx_t_ *mOutbound = nullptr;
	std::mutex mInboundMutex;
	srtp_ctx_t_ *mInbound = nullptr;
};

} // namespace rtc::impl
