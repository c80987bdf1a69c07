// The sending half of an SRTP session on libsrtp2, fixed keys: what every media packet costs to
// protect, the same for any WebRTC library the chain in front of it comes from.
#pragma once

#include <srtp2/srtp.h>

#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <vector>

class SrtpSender {
 public:
  SrtpSender() {
    if (srtp_init() != srtp_err_status_ok) throw std::runtime_error("srtp_init");
    std::vector<unsigned char> key(SRTP_AES_ICM_128_KEY_LEN_WSALT, 1);
    srtp_policy_t policy{};
    srtp_crypto_policy_set_aes_cm_128_hmac_sha1_80(&policy.rtp);
    srtp_crypto_policy_set_aes_cm_128_hmac_sha1_80(&policy.rtcp);
    policy.ssrc.type = ssrc_any_outbound;
    policy.key = key.data();
    policy.window_size = 1024;
    if (srtp_create(&mSession, &policy) != srtp_err_status_ok)
      throw std::runtime_error("srtp_create");
  }
  ~SrtpSender() {
    srtp_dealloc(mSession);
    srtp_shutdown();
  }
  SrtpSender(const SrtpSender&) = delete;
  SrtpSender& operator=(const SrtpSender&) = delete;

  // The protected packet, valid until the next call; empty when libsrtp refuses it.
  const std::vector<std::byte>& Protect(const std::byte* data, size_t size) {
    mBuffer.resize(size + SRTP_MAX_TRAILER_LEN);
    std::memcpy(mBuffer.data(), data, size);
    int length = int(size);
    if (srtp_protect(mSession, mBuffer.data(), &length) != srtp_err_status_ok) length = 0;
    mBuffer.resize(size_t(length));
    return mBuffer;
  }

 private:
  srtp_t mSession = nullptr;
  std::vector<std::byte> mBuffer;
};
