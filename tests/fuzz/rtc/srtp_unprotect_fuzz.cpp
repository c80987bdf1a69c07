// Any datagram the media path hands to SRTP, under both profiles: refused or unprotected, never
// read past its end.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "srtp_session.hpp"

namespace {

rtc::impl::SrtpSession& Session(rtc::impl::SrtpProfile profile, size_t keyLength,
                                size_t saltLength) {
  auto keys = [&](uint8_t fill) {
    return rtc::impl::SrtpKeys{rtc::binary(keyLength, std::byte{fill}),
                               rtc::binary(saltLength, std::byte{fill})};
  };
  static std::unique_ptr<rtc::impl::SrtpSession> sessions[2];
  auto& session = sessions[profile == rtc::impl::SrtpProfile::AeadAes128Gcm];
  if (!session) session = std::make_unique<rtc::impl::SrtpSession>(profile, keys(1), keys(2));
  return *session;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto* bytes = reinterpret_cast<const std::byte*>(data);
  Session(rtc::impl::SrtpProfile::AesCm128HmacSha1_80, 16, 14).unprotect(bytes, size);
  Session(rtc::impl::SrtpProfile::AeadAes128Gcm, 16, 12).unprotect(bytes, size);
  return 0;
}
