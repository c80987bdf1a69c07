// The RTCP that media tests read and write, byte by byte from RFC 3550, 4585 and the REMB draft, so
// that tests check any WebRTC library's packets with a codec of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace test_rtcp {

struct SenderReport {
  uint32_t ssrc;
};
struct CName {
  uint32_t ssrc;
  std::string cname;
};
struct Nack {
  uint32_t sender, mediaSource;
  std::vector<uint16_t> seqNos;
};
struct KeyframeRequest {
  uint32_t sender, mediaSource;
};
struct Remb {
  uint32_t sender;
  uint64_t bitrate;
  std::vector<uint32_t> ssrcs;
};

// What one compound packet says; packet types not listed here are skipped.
struct ParsedRtcp {
  std::vector<SenderReport> senderReports;
  std::vector<CName> cnames;
  std::vector<Nack> nacks;
  std::vector<KeyframeRequest> keyframeRequests;  // PLI
  std::vector<Remb> rembs;
};

namespace detail {

inline uint32_t Load(const uint8_t* p, int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value = value << 8 | p[i];
  return value;
}

template <typename Bytes>
void Store(Bytes& out, uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i)
    out.push_back(typename Bytes::value_type((value >> (8 * i)) & 0xFF));
}

// A packet's common header; `words` is its length in 32-bit words after the first.
template <typename Bytes>
void StoreHeader(Bytes& out, int countOrFormat, int type, size_t words) {
  Store(out, 0x80u | unsigned(countOrFormat), 1);
  Store(out, uint32_t(type), 1);
  Store(out, uint32_t(words), 2);
}

}  // namespace detail

// Nothing when a packet is not version 2 or runs past the end.
inline std::optional<ParsedRtcp> ParseRtcp(const std::byte* data, size_t size) {
  using detail::Load;
  const auto* bytes = reinterpret_cast<const uint8_t*>(data);
  ParsedRtcp out;
  size_t pos = 0;
  while (pos + 4 <= size) {
    const uint8_t* p = bytes + pos;
    const size_t length = 4 * (Load(p + 2, 2) + 1);
    if ((p[0] >> 6) != 2 || pos + length > size) return std::nullopt;
    const int count = p[0] & 0x1F, type = p[1];
    if (type == 200 && length >= 8) {
      out.senderReports.push_back({Load(p + 4, 4)});
    } else if (type == 202) {
      size_t at = 4;
      for (int chunk = 0; chunk < count && at + 4 <= length; ++chunk) {
        const uint32_t ssrc = Load(p + at, 4);
        at += 4;
        while (at < length && p[at] != 0 && at + 2 + p[at + 1] <= length) {
          if (p[at] == 1)
            out.cnames.push_back({ssrc, std::string(p + at + 2, p + at + 2 + p[at + 1])});
          at += 2 + p[at + 1];
        }
        at = (at + 4) & ~size_t(3);
      }
    } else if (type == 205 && count == 1 && length >= 12) {
      Nack nack{Load(p + 4, 4), Load(p + 8, 4), {}};
      for (size_t at = 12; at + 4 <= length; at += 4) {
        const uint16_t pid = uint16_t(Load(p + at, 2)), blp = uint16_t(Load(p + at + 2, 2));
        nack.seqNos.push_back(pid);
        for (int bit = 0; bit < 16; ++bit)
          if (blp >> bit & 1) nack.seqNos.push_back(uint16_t(pid + bit + 1));
      }
      out.nacks.push_back(std::move(nack));
    } else if (type == 206 && count == 1 && length >= 12) {
      out.keyframeRequests.push_back({Load(p + 4, 4), Load(p + 8, 4)});
    } else if (type == 206 && count == 15 && length >= 20 &&
               std::string(p + 12, p + 16) == "REMB") {
      const uint32_t word = Load(p + 16, 4);
      Remb remb{Load(p + 4, 4), uint64_t(word & 0x3FFFF) << (word >> 18 & 0x3F), {}};
      for (size_t at = 20, n = word >> 24; n > 0 && at + 4 <= length; --n, at += 4)
        remb.ssrcs.push_back(Load(p + at, 4));
      out.rembs.push_back(std::move(remb));
    }
    pos += length;
  }
  return out;
}

template <typename Bytes>
void AppendPli(Bytes& out, uint32_t sender, uint32_t mediaSource) {
  detail::StoreHeader(out, 1, 206, 2);
  detail::Store(out, sender, 4);
  detail::Store(out, mediaSource, 4);
}

// One PID/BLP item a sequence number: plain, and enough for what tests lose.
template <typename Bytes>
void AppendNack(Bytes& out, uint32_t sender, uint32_t mediaSource,
                const std::vector<uint16_t>& seqNos) {
  detail::StoreHeader(out, 1, 205, 2 + seqNos.size());
  detail::Store(out, sender, 4);
  detail::Store(out, mediaSource, 4);
  for (uint16_t seq : seqNos) {
    detail::Store(out, seq, 2);
    detail::Store(out, 0, 2);
  }
}

template <typename Bytes>
void AppendRemb(Bytes& out, uint32_t sender, uint64_t bitrate, const std::vector<uint32_t>& ssrcs) {
  int exponent = 0;
  while (bitrate >> exponent > 0x3FFFF) ++exponent;
  detail::StoreHeader(out, 15, 206, 4 + ssrcs.size());
  detail::Store(out, sender, 4);
  detail::Store(out, 0, 4);
  for (char c : std::string("REMB")) detail::Store(out, uint8_t(c), 1);
  detail::Store(
      out, uint32_t(ssrcs.size()) << 24 | uint32_t(exponent) << 18 | uint32_t(bitrate >> exponent),
      4);
  for (uint32_t ssrc : ssrcs) detail::Store(out, ssrc, 4);
}

}  // namespace test_rtcp
