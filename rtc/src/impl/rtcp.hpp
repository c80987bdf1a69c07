#pragma once

// Reading and writing the RTCP packets that media sessions exchange: sender and receiver reports,
// source descriptions, generic NACK, PLI, FIR and REMB.

#include "rtp.hpp"

namespace rtc::impl {

struct RtcpSenderInfo {
	SSRC ssrc;
	uint64_t ntpTimestamp;
	uint32_t rtpTimestamp;
	uint32_t packetCount;
	uint32_t octetCount;
};

struct RtcpReportBlockInfo {
	SSRC reporter; // the SR's or RR's sender
	SSRC source;   // the stream reported on
	uint8_t fractionLost;
	int32_t packetsLost;
	uint32_t highestSeqNo;
	uint32_t jitter;
	uint32_t lastSrTimestamp;
	uint32_t delaySinceLastSr;
};

struct RtcpNackInfo {
	SSRC sender;
	SSRC mediaSource;
	std::vector<uint16_t> seqNos;
};

struct RtcpKeyframeRequest {
	SSRC sender;
	SSRC mediaSource;
	bool fullIntra; // FIR rather than PLI
};

struct RtcpRembInfo {
	SSRC sender;
	uint64_t bitrate;
	std::vector<SSRC> ssrcs;
};

struct RtcpCName {
	SSRC ssrc;
	string cname;
};

// What one compound packet says. Packet types it does not know are skipped.
struct ParsedRtcp {
	std::vector<RtcpSenderInfo> senderReports;
	std::vector<RtcpReportBlockInfo> reportBlocks;
	std::vector<RtcpCName> cnames;
	std::vector<RtcpNackInfo> nacks;
	std::vector<RtcpKeyframeRequest> keyframeRequests;
	std::vector<RtcpRembInfo> rembs;

	// Every media stream the packet reports on or asks something of.
	std::vector<SSRC> mediaSsrcs() const;
};

// Nothing when a length runs past the end, a version is not 2 or a packet is shorter than its type
// needs: a compound packet is trusted whole or not at all.
optional<ParsedRtcp> ParseRtcp(const byte *data, size_t size);

// Each appends one packet to a compound packet under construction.
void AppendSenderReport(binary &out, const RtcpSenderInfo &info);
void AppendReceiverReport(binary &out, SSRC sender, const std::vector<RtcpReportBlockInfo> &blocks);
void AppendSdesCName(binary &out, SSRC ssrc, const string &cname);
// Lost packets in any order; they are packed into as few PID/BLP items as they fit.
void AppendNack(binary &out, SSRC sender, SSRC mediaSource, std::vector<uint16_t> seqNos);
void AppendPli(binary &out, SSRC sender, SSRC mediaSource);
void AppendFir(binary &out, SSRC sender, SSRC mediaSource, uint8_t seqNo);
void AppendRemb(binary &out, SSRC sender, uint64_t bitrate, const std::vector<SSRC> &ssrcs);

} // namespace rtc::impl
