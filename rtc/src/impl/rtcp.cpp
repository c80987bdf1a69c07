/*
 * Turns a compound RTCP packet into plain structs and builds such packets from them. ParseRtcp
 * walks the buffer header by header, bounds each packet by its announced length and hands it to a
 * parser for its type, which appends to one shared ParsedRtcp; a failure in one discards the whole
 * result. The Append functions go the other way: they grow a caller's buffer by one packet at a
 * time, so a compound packet is the sequence of calls made on the same buffer. Packets are read
 * and written in place through the wire structs.
 */
#include "rtcp.hpp"

#include <algorithm>

namespace rtc::impl {

namespace {

// The pointer leads into the buffer's own storage, so the next append may invalidate it; finish
// one packet before starting another. resize() fills the new bytes with zeros, which the SDES
// padding relies on.
template <typename T> T *AppendPacket(binary &out, size_t size) {
	size_t offset = out.size();
	out.resize(offset + size);
	return reinterpret_cast<T *>(out.data() + offset);
}

RtcpReportBlockInfo ReadReportBlock(SSRC reporter, const RtcpReportBlock &block) {
	return {reporter,
			block.getSSRC(),
			block.getFractionLost(),
			block.getPacketsLost(),
			block.getHighestSeqNo(),
			block.getJitter(),
			block.getLastSRTimestamp(),
			block.getDelaySinceLastSR()};
}

// The reporter is not written, because a block on the wire names only its source; the reporter is
// the sender SSRC of the enclosing report.
void WriteReportBlock(RtcpReportBlock &block, const RtcpReportBlockInfo &info) {
	block.setSSRC(info.source);
	block.setPacketsLost(info.fractionLost, info.packetsLost);
	block.setHighestSeqNo(info.highestSeqNo);
	block.setJitter(info.jitter);
	block.setLastSRTimestamp(info.lastSrTimestamp);
	block.setDelaySinceLastSR(info.delaySinceLastSr);
}

// The report count comes from the packet, so the size that many blocks need is compared with the
// announced length before a block is read. A receiver report without blocks is valid and adds
// nothing.
bool ParseReports(const RtcpHeader &header, size_t size, ParsedRtcp &out) {
	unsigned count = header.reportCount();
	if (header.payloadType() == RtcpSr::PayloadType) {
		if (size < RtcpSr::Size(count)) return false;
		auto &sr = reinterpret_cast<const RtcpSr &>(header);
		out.senderReports.push_back({sr.senderSSRC(), sr.ntpTimestamp(), sr.rtpTimestamp(),
									 sr.packetCount(), sr.octetCount()});
		for (unsigned i = 0; i < count; ++i)
			out.reportBlocks.push_back(ReadReportBlock(sr.senderSSRC(), *sr.getReportBlock(i)));
	} else {
		if (size < RtcpRr::Size(count)) return false;
		auto &rr = reinterpret_cast<const RtcpRr &>(header);
		for (unsigned i = 0; i < count; ++i)
			out.reportBlocks.push_back(ReadReportBlock(rr.senderSSRC(), *rr.getReportBlock(i)));
	}
	return true;
}

// The report count field holds the number of chunks here. Each chunk is an SSRC followed by items
// of type, length and text, closed by a zero byte; running out of bytes before that zero fails the
// packet.
bool ParseSdes(const RtcpHeader &header, size_t size, ParsedRtcp &out) {
	const auto *bytes = reinterpret_cast<const uint8_t *>(&header);
	size_t pos = sizeof(RtcpHeader);
	for (unsigned chunk = 0; chunk < header.reportCount(); ++chunk) {
		if (pos + 4 > size) return false;
		SSRC ssrc = rtp_detail::load32(bytes + pos);
		pos += 4;
		while (true) {
			if (pos >= size) return false;
			if (bytes[pos] == 0) // end of the chunk's items, then padding to 32 bits
				break;
			// The first test guards the read of the length byte, the second the text it announces,
			// so the order matters.
			if (pos + 2 > size || pos + 2 + bytes[pos + 1] > size) return false;
			auto &item = *reinterpret_cast<const RtcpSdesItem *>(bytes + pos);
			if (item.type == RtcpSdesItem::CName) out.cnames.push_back({ssrc, item.text()});
			pos += 2 + item.length();
		}
		// Skips the terminating zero and its padding to the next multiple of four. A zero at 13
		// moves on to 16; a zero at 16 moves to 20, since the terminator itself takes a byte
		// there.
		pos = (pos + 4) & ~size_t(3);
	}
	return true;
}

// The item counts below come from the announced length, which the caller checked.
void ParseTransportFeedback(const RtcpHeader &header, ParsedRtcp &out) {
	// In feedback packets the bits of the report count carry the format instead. Transport
	// feedback other than generic NACK is passed over without failing the compound packet.
	if (header.reportCount() != RtcpNack::Format) return;
	auto &nack = reinterpret_cast<const RtcpNack &>(header);
	RtcpNackInfo info{nack.header.packetSenderSSRC(), nack.header.mediaSourceSSRC(), {}};
	// Each part expands to its PID plus the packets flagged in its bitmask, so one part can yield
	// several sequence numbers.
	for (unsigned i = 0; i < nack.getSeqNoCount(); ++i)
		for (uint16_t seq : nack.getPart(i)->getSequenceNumbers()) info.seqNos.push_back(seq);
	out.nacks.push_back(std::move(info));
}

bool ParsePayloadSpecificFeedback(const RtcpHeader &header, size_t size, ParsedRtcp &out) {
	auto &fb = reinterpret_cast<const RtcpFbHeader &>(header);
	switch (header.reportCount()) {
	case RtcpPli::Format:
		out.keyframeRequests.push_back({fb.packetSenderSSRC(), fb.mediaSourceSSRC(), false});
		return true;
	case RtcpFir::Format: {
		auto &fir = reinterpret_cast<const RtcpFir &>(header);
		// A FIR names its targets in its parts, not in the common header, so one packet can
		// produce several requests.
		for (unsigned i = 0; i < fir.getPartCount(); ++i)
			out.keyframeRequests.push_back({fb.packetSenderSSRC(), fir.getPart(i)->ssrc(), true});
		return true;
	}
	case RtcpRemb::Format: {
		// Checked in two steps: the fixed part must fit before the identifier and SSRC count can
		// be read, and only then is the full size known.
		if (size < sizeof(RtcpRemb)) return false;
		auto &remb = reinterpret_cast<const RtcpRemb &>(header);
		if (!remb.hasIdentifier()) // another application-layer feedback
			return true;
		if (size < RtcpRemb::Size(remb.getNumSSRC())) return false;
		RtcpRembInfo info{fb.packetSenderSSRC(), remb.getBitrate(), {}};
		for (unsigned i = 0; i < remb.getNumSSRC(); ++i) info.ssrcs.push_back(remb.getSsrc(i));
		out.rembs.push_back(std::move(info));
		return true;
	}
	default: return true;
	}
}

} // namespace

// Sender reports and CNAMEs are left out, as they describe the sender's own streams. Sorting first
// lets unique() remove repeats, so a stream that is both reported on and NACKed appears once, in
// ascending order.
std::vector<SSRC> ParsedRtcp::mediaSsrcs() const {
	std::vector<SSRC> ssrcs;
	for (auto &block : reportBlocks) ssrcs.push_back(block.source);
	for (auto &nack : nacks) ssrcs.push_back(nack.mediaSource);
	for (auto &request : keyframeRequests) ssrcs.push_back(request.mediaSource);
	for (auto &remb : rembs) ssrcs.insert(ssrcs.end(), remb.ssrcs.begin(), remb.ssrcs.end());
	std::sort(ssrcs.begin(), ssrcs.end());
	ssrcs.erase(std::unique(ssrcs.begin(), ssrcs.end()), ssrcs.end());
	return ssrcs;
}

// Parsers may leave entries behind when they fail, which does no harm because the local result is
// then dropped.
optional<ParsedRtcp> ParseRtcp(const byte *data, size_t size) {
	ParsedRtcp parsed;
	size_t pos = 0;
	if (size < sizeof(RtcpHeader)) return nullopt;
	while (pos + sizeof(RtcpHeader) <= size) {
		auto &header = *reinterpret_cast<const RtcpHeader *>(data + pos);
		size_t length = header.lengthInBytes();
		if (header.version() != 2 || pos + length > size) return nullopt;
		bool ok = true;
		switch (header.payloadType()) {
		case RtcpSr::PayloadType:
		case RtcpRr::PayloadType: ok = ParseReports(header, length, parsed); break;
		case RtcpSdes::PayloadType: ok = ParseSdes(header, length, parsed); break;
		case RtcpFbHeader::TransportPayloadType:
		case RtcpFbHeader::PayloadSpecificPayloadType:
			// Both feedback parsers read the two SSRCs of the common header without a check of
			// their own, so this one has to come first.
			if (length < sizeof(RtcpFbHeader)) return nullopt;
			if (header.payloadType() == RtcpFbHeader::TransportPayloadType)
				ParseTransportFeedback(header, parsed);
			else
				ok = ParsePayloadSpecificFeedback(header, length, parsed);
			break;
		default: break;
		}
		if (!ok) return nullopt;
		pos += length;
	}
	// The loop stops once less than a header remains; leftover bytes make the packet malformed.
	if (pos != size) return nullopt;
	return parsed;
}

// Written with a report count of zero, so reception statistics need a separate receiver report.
void AppendSenderReport(binary &out, const RtcpSenderInfo &info) {
	auto *sr = AppendPacket<RtcpSr>(out, RtcpSr::Size(0));
	sr->header.prepareHeader(RtcpSr::PayloadType, 0, RtcpSr::Size(0));
	sr->setSenderSSRC(info.ssrc);
	sr->setNtpTimestamp(info.ntpTimestamp);
	sr->setRtpTimestamp(info.rtpTimestamp);
	sr->setPacketCount(info.packetCount);
	sr->setOctetCount(info.octetCount);
}

void AppendReceiverReport(binary &out, SSRC sender,
						  const std::vector<RtcpReportBlockInfo> &blocks) {
	// The count field has five bits, so 31 blocks is the most one report can hold; later ones are
	// not written.
	unsigned count = unsigned(std::min<size_t>(blocks.size(), 31));
	auto *rr = AppendPacket<RtcpRr>(out, RtcpRr::Size(count));
	rr->header.prepareHeader(RtcpRr::PayloadType, uint8_t(count), RtcpRr::Size(count));
	rr->setSenderSSRC(sender);
	for (unsigned i = 0; i < count; ++i) WriteReportBlock(*rr->getReportBlock(i), blocks[i]);
}

void AppendSdesCName(binary &out, SSRC ssrc, const string &cname) {
	// The item length is a single byte, hence the cut at 255. For the total, a 5-byte name gives
	// 19, rounded down to 16 with one zero at the end; a 6-byte name gives 20 with four zeros.
	size_t textSize = std::min<size_t>(cname.size(), 255);
	// header, SSRC, item type and length, text, then at least one zero byte up to 32 bits
	size_t size = (sizeof(RtcpHeader) + 4 + 2 + textSize + 4) & ~size_t(3);
	auto *bytes = AppendPacket<uint8_t>(out, size);
	reinterpret_cast<RtcpHeader *>(bytes)->prepareHeader(RtcpSdes::PayloadType, 1, size);
	rtp_detail::store32(bytes + 4, ssrc);
	bytes[8] = RtcpSdesItem::CName;
	bytes[9] = uint8_t(textSize);
	std::copy_n(cname.data(), textSize, reinterpret_cast<char *>(bytes + 10));
}

// Takes the list by value because it is sorted, stripped of duplicates and rotated in place. An
// empty list appends nothing.
void AppendNack(binary &out, SSRC sender, SSRC mediaSource, std::vector<uint16_t> seqNos) {
	if (seqNos.empty()) return;
	// Sorted, then rotated to start after the widest gap, so that a run across the wrap stays one run.
	std::sort(seqNos.begin(), seqNos.end());
	seqNos.erase(std::unique(seqNos.begin(), seqNos.end()), seqNos.end());
	size_t start = 0;
	// Starts with the gap from the last number around to the first, modulo 65536. For 1, 65534,
	// 65535 that is 2, while 1 to 65534 is 65533, so the order becomes 65534, 65535, 1.
	uint16_t widestGap = uint16_t(seqNos.front() - seqNos.back());
	for (size_t i = 1; i < seqNos.size(); ++i) {
		if (uint16_t(seqNos[i] - seqNos[i - 1]) > widestGap) {
			widestGap = uint16_t(seqNos[i] - seqNos[i - 1]);
			start = i;
		}
	}
	std::rotate(seqNos.begin(), seqNos.begin() + start, seqNos.end());

	std::vector<RtcpNackPart> parts;
	for (uint16_t seq : seqNos) {
		// The subtraction wraps as well, so with PID 65534 the number 1 has offset 3. Bit 0 of the
		// mask stands for PID + 1: PID 100 covers 101 to 116, 103 sets bit 2, and 117 begins a new
		// part.
		uint16_t offset = parts.empty() ? 0 : uint16_t(seq - parts.back().pid());
		if (!parts.empty() && offset >= 1 && offset <= 16) {
			parts.back().setBlp(uint16_t(parts.back().blp() | 1 << (offset - 1)));
		} else {
			RtcpNackPart part;
			part.setPid(seq);
			part.setBlp(0);
			parts.push_back(part);
		}
	}
	unsigned count = unsigned(parts.size());
	auto *nack = AppendPacket<RtcpNack>(out, RtcpNack::Size(count));
	nack->header.header.prepareHeader(RtcpFbHeader::TransportPayloadType, RtcpNack::Format,
									  RtcpNack::Size(count));
	nack->header.setPacketSenderSSRC(sender);
	nack->header.setMediaSourceSSRC(mediaSource);
	for (unsigned i = 0; i < count; ++i) *nack->getPart(i) = parts[i];
}

void AppendPli(binary &out, SSRC sender, SSRC mediaSource) {
	auto *pli = AppendPacket<RtcpPli>(out, sizeof(RtcpPli));
	pli->header.header.prepareHeader(RtcpFbHeader::PayloadSpecificPayloadType, RtcpPli::Format,
									 sizeof(RtcpPli));
	pli->header.setPacketSenderSSRC(sender);
	pli->header.setMediaSourceSSRC(mediaSource);
}

void AppendFir(binary &out, SSRC sender, SSRC mediaSource, uint8_t seqNo) {
	auto *fir = AppendPacket<RtcpFir>(out, RtcpFir::Size(1));
	fir->header.header.prepareHeader(RtcpFbHeader::PayloadSpecificPayloadType, RtcpFir::Format,
									 RtcpFir::Size(1));
	fir->header.setPacketSenderSSRC(sender);
	// The stream is named in the FIR part instead, so the common field stays zero.
	fir->header.setMediaSourceSSRC(0);
	fir->getPart(0)->set(mediaSource, seqNo);
}

void AppendRemb(binary &out, SSRC sender, uint64_t bitrate, const std::vector<SSRC> &ssrcs) {
	// The SSRC count is one byte on the wire, so at most 255 streams are listed; the same clamped
	// count sizes the packet and is stored with the bitrate.
	unsigned count = unsigned(std::min<size_t>(ssrcs.size(), 255));
	auto *remb = AppendPacket<RtcpRemb>(out, RtcpRemb::Size(count));
	remb->header.header.prepareHeader(RtcpFbHeader::PayloadSpecificPayloadType, RtcpRemb::Format,
									  RtcpRemb::Size(count));
	remb->header.setPacketSenderSSRC(sender);
	remb->header.setMediaSourceSSRC(0);
	remb->setIdentifier();
	remb->setBitrate(count, bitrate);
	for (unsigned i = 0; i < count; ++i) remb->setSsrc(i, ssrcs[i]);
}

} // namespace rtc::impl
