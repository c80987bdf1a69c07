/*
 * Parses SDP session descriptions into editable objects and writes them back as text. The
 * Description constructor walks the lines once: transport attributes such as ICE credentials,
 * fingerprint, setup role and candidates stay on the session object, while the remaining
 * media-level lines go to the section opened by the latest m-line. Each section turns the
 * attributes it understands into fields and keeps the others as raw text, so generation can
 * combine both. Sections are held through shared pointers, and the application section is also
 * reachable through mApplication, which the copying, adding and removing code has to take into
 * account. Malformed input is reported by throwing std::invalid_argument.
 */
#include "description.hpp"
#include "text.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <limits>
#include <ostream>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>

namespace rtc {

namespace {

using Direction = Description::Direction;

// substr clamps the length to the text, so a text shorter than the prefix compares unequal instead
// of throwing.
bool StartsWith(string_view text, string_view prefix) {
	return text.substr(0, prefix.size()) == prefix;
}

// "key:value" of an attribute line without "a="; value is empty when there is no ':'.
std::pair<string_view, string_view> SplitAttribute(string_view attr) {
	// Only the first colon splits, so a value may hold colons itself: "fingerprint:sha-256 AB:CD"
	// gives "fingerprint" and "sha-256 AB:CD". The returned views point into the caller's text and
	// must not outlive it.
	const auto colon = attr.find(':');
	if (colon == string_view::npos) return {attr, {}};
	return {attr.substr(0, colon), attr.substr(colon + 1)};
}

// Accepts both LF and CRLF endings: getline cuts at LF and the loop strips trailing CRs and
// spaces. Blank lines are dropped, so callers can rely on each line holding at least one
// character.
std::vector<string> SplitLines(const string &sdp) {
	std::vector<string> lines;
	std::istringstream in(sdp);
	string line;
	while (std::getline(in, line)) {
		while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
		if (!line.empty()) lines.push_back(std::move(line));
	}
	return lines;
}

// An SDP line is one lowercase letter, '=' and a value. The cast to unsigned char matters because
// std::islower is undefined for negative char values, which bytes above 127 can be.
void CheckLine(const string &line) {
	if (line.size() < 2 || line[1] != '=' || !std::islower(static_cast<unsigned char>(line[0])))
		throw std::invalid_argument("Invalid SDP line: \"" + line + "\"");
}

// The nine-character limit keeps the largest value at 999999999, which fits a 32-bit int, so
// std::stoi cannot overflow here. The what text only names the field in the error message.
int ParseInt(string_view text, const char *what) {
	if (text.size() > 9 || !impl::IsDigits(text))
		throw std::invalid_argument(string("Invalid SDP ") + what + ": \"" + string(text) + "\"");
	return std::stoi(string(text));
}

// Any run of digits (RFC 8841 sets no bound); values beyond size_t mean no practical limit either.
size_t ParseSizeCapped(string_view text, const char *what) {
	if (!impl::IsDigits(text))
		throw std::invalid_argument(string("Invalid SDP ") + what + ": \"" + string(text) + "\"");
	constexpr size_t max = std::numeric_limits<size_t>::max();
	size_t value = 0;
	for (char c : text) {
		const size_t digit = size_t(c - '0');
		// Tests for overflow before multiplying. With a 64-bit size_t the maximum ends in ...1615:
		// for a value of 1844674407370955161, digit 5 gives a limit of 1844674407370955161 and
		// passes, while digit 6 lowers the limit to ...160 and returns the maximum.
		if (value > (max - digit) / 10) return max;
		value = value * 10 + digit;
	}
	return value;
}

// Ten characters are enough for 4294967295, and ten digits cannot overflow unsigned long long, so
// the range test after the conversion is exact. The length test has to come first, because
// std::stoull throws out_of_range on longer numbers.
uint64_t ParseUnsigned32(string_view text, const char *what) {
	if (text.size() > 10 || !impl::IsDigits(text) || std::stoull(string(text)) > 0xFFFFFFFFull)
		throw std::invalid_argument(string("Invalid SDP ") + what + ": \"" + string(text) + "\"");
	return std::stoull(string(text));
}

// The m-line of a single media section, without "m=".
string FirstMediaLine(const string &sdp) {
	const auto lines = SplitLines(sdp);
	if (lines.empty() || !StartsWith(lines.front(), "m="))
		throw std::invalid_argument("SDP media section does not start with an m-line");
	return lines.front().substr(2);
}

// An empty name stands for an unknown direction; Entry::generateSdpLines then writes no direction
// line, and the stream operator prints "unknown".
string DirectionName(Direction dir) {
	switch (dir) {
	case Direction::SendOnly: return "sendonly";
	case Direction::RecvOnly: return "recvonly";
	case Direction::SendRecv: return "sendrecv";
	case Direction::Inactive: return "inactive";
	default: return "";
	}
}

// Compares the whole attribute, not just its key, so text such as "sendonly:x" is not taken for a
// direction. nullopt tells Entry::parseSdpLine to go on and keep the line as a raw attribute.
optional<Direction> ParseDirection(string_view attr) {
	if (attr == "sendonly") return Direction::SendOnly;
	if (attr == "recvonly") return Direction::RecvOnly;
	if (attr == "sendrecv") return Direction::SendRecv;
	if (attr == "inactive") return Direction::Inactive;
	return nullopt;
}

// Gives the direction as seen from the other peer. SendRecv, Inactive and Unknown are symmetric
// and come back unchanged.
Direction Reverse(Direction dir) {
	switch (dir) {
	case Direction::SendOnly: return Direction::RecvOnly;
	case Direction::RecvOnly: return Direction::SendOnly;
	default: return dir;
	}
}

string RoleName(Description::Role role) {
	switch (role) {
	case Description::Role::Active: return "active";
	case Description::Role::Passive: return "passive";
	default: return "actpass";
	}
}

// The upper bound is the largest signed 64-bit value, so the id can also be read by peers that
// parse it into a signed integer. Zero is excluded by the lower bound.
string RandomSessionId() {
	std::random_device device;
	std::uniform_int_distribution<uint64_t> dist(1, 0x7FFFFFFFFFFFFFFFull);
	return std::to_string(dist(device));
}

// Reads "<algorithm> <hex>". The algorithm name is matched without regard to case; a missing space
// or an unknown algorithm gives nullopt, which lets the Description constructor try a later
// fingerprint line.
optional<CertificateFingerprint> ParseFingerprint(string_view value) {
	const auto space = value.find(' ');
	if (space == string_view::npos) return nullopt;
	const string name = impl::Lower(value.substr(0, space));
	CertificateFingerprint fingerprint;
	if (name == "sha-1")
		fingerprint.algorithm = CertificateFingerprint::Algorithm::Sha1;
	else if (name == "sha-224")
		fingerprint.algorithm = CertificateFingerprint::Algorithm::Sha224;
	else if (name == "sha-256")
		fingerprint.algorithm = CertificateFingerprint::Algorithm::Sha256;
	else if (name == "sha-384")
		fingerprint.algorithm = CertificateFingerprint::Algorithm::Sha384;
	else if (name == "sha-512")
		fingerprint.algorithm = CertificateFingerprint::Algorithm::Sha512;
	else
		return nullopt;
	// Hex digits are brought to upper case, so the stored form does not depend on how the peer
	// wrote them.
	string hex(value.substr(space + 1));
	std::transform(hex.begin(), hex.end(), hex.begin(),
				   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
	fingerprint.value = hex;
	return fingerprint;
}

} // namespace

// ---- CertificateFingerprint ----

size_t CertificateFingerprint::AlgorithmSize(Algorithm algorithm) {
	switch (algorithm) {
	case Algorithm::Sha1: return 20;
	case Algorithm::Sha224: return 28;
	case Algorithm::Sha256: return 32;
	case Algorithm::Sha384: return 48;
	case Algorithm::Sha512: return 64;
	}
	// Reached only for a value outside the enumeration; isValid turns this zero into a rejection.
	return 0;
}

string CertificateFingerprint::AlgorithmIdentifier(Algorithm algorithm) {
	switch (algorithm) {
	case Algorithm::Sha1: return "sha-1";
	case Algorithm::Sha224: return "sha-224";
	case Algorithm::Sha256: return "sha-256";
	case Algorithm::Sha384: return "sha-384";
	case Algorithm::Sha512: return "sha-512";
	}
	return "";
}

// The expected form is one hex pair per digest byte with colons between them. For sha-256 that is
// 32 * 3 - 1 = 95 characters: 32 pairs and 31 colons. With a size of 0 the subtraction wraps to
// the largest size_t, which no string length matches.
bool CertificateFingerprint::isValid() const {
	const size_t size = AlgorithmSize(algorithm);
	if (value.size() != size * 3 - 1) return false;
	for (size_t i = 0; i < value.size(); ++i) {
		// Each group takes three places, two digits and a colon, so colons belong at indexes 2, 5,
		// 8 and so on.
		const bool colon = i % 3 == 2;
		if (colon ? value[i] != ':' : !std::isxdigit(static_cast<unsigned char>(value[i])))
			return false;
	}
	return true;
}

// ---- Entry ----

Description::Entry::Entry(const string &mline, string mid, Direction dir)
	: mMid(std::move(mid)), mDirection(dir), mIsRemoved(false) {
	// Takes the m-line without "m=". "audio 9 UDP/TLS/RTP/SAVPF 111 0" gives type "audio" and
	// description "UDP/TLS/RTP/SAVPF 111 0". Of the port only the test for zero is kept, since the
	// port to write is passed to generateSdp.
	std::istringstream in(mline);
	string port;
	in >> mType >> port;
	std::getline(in >> std::ws, mDescription);
	if (mType.empty()) throw std::invalid_argument("Invalid SDP media line: \"" + mline + "\"");
	// Port 0 marks a rejected or removed section in SDP. The comparison is textual, so only the
	// exact text "0" counts.
	mIsRemoved = port == "0";
}

string Description::Entry::type() const { return mType; }
string Description::Entry::description() const { return mDescription; }
string Description::Entry::mid() const { return mMid; }
Direction Description::Entry::direction() const { return mDirection; }
void Description::Entry::setDirection(Direction dir) { mDirection = dir; }
bool Description::Entry::isRemoved() const { return mIsRemoved; }
void Description::Entry::markRemoved() { mIsRemoved = true; }
std::vector<string> Description::Entry::attributes() const { return mAttributes; }

// Takes the attribute with or without the leading "a=" and stores it without, because generation
// adds the prefix again. An attribute already present is not added twice.
void Description::Entry::addAttribute(string attr) {
	if (StartsWith(attr, "a=")) attr.erase(0, 2);
	if (std::find(mAttributes.begin(), mAttributes.end(), attr) == mAttributes.end())
		mAttributes.push_back(std::move(attr));
}

// Matches either the full text or just the key: "extmap" removes all extmap lines of the section,
// while "extmap:1 uri" removes only that one.
void Description::Entry::removeAttribute(const string &attr) {
	mAttributes.erase(std::remove_if(mAttributes.begin(), mAttributes.end(),
									 [&](const string &a) {
										 return a == attr || SplitAttribute(a).first == attr;
									 }),
					  mAttributes.end());
}

Description::Entry::operator string() const { return generateSdp("\r\n"); }

// Writes the m-line, the c-line and then the attribute lines, the order SDP demands. A removed
// section gets port 0 whatever port the caller passes.
string Description::Entry::generateSdp(string_view eol, string_view addr, uint16_t port) const {
	std::ostringstream out;
	out << "m=" << type() << ' ' << (mIsRemoved ? 0 : port) << ' ' << description() << eol;
	// A colon occurs in IPv6 addresses but not in IPv4 ones, so it is enough to choose the address
	// type.
	out << "c=IN " << (addr.find(':') != string_view::npos ? "IP6 " : "IP4 ") << addr << eol;
	out << generateSdpLines(eol);
	return out.str();
}

string Description::Entry::generateSdpLines(string_view eol) const {
	std::ostringstream out;
	out << "a=mid:" << mMid << eol;
	if (const string dir = DirectionName(mDirection); !dir.empty()) out << "a=" << dir << eol;
	for (const auto &attr : mAttributes) out << "a=" << attr << eol;
	return out.str();
}

// The mid and direction go into fields, so that generateSdpLines writes them exactly once; other
// attributes are kept as text in their order of arrival. The text is copied, so the line may go
// away after the call.
void Description::Entry::parseSdpLine(string_view line) {
	if (!StartsWith(line, "a=")) return; // c=, i=, k= lines: the transport is ICE's
	const string_view attr = line.substr(2);
	const auto [key, value] = SplitAttribute(attr);
	if (key == "mid") {
		mMid = string(value);
	} else if (auto dir = ParseDirection(attr)) {
		mDirection = *dir;
	} else {
		mAttributes.emplace_back(attr);
	}
}

// ---- Application ----

Description::Application::Application(string mid)
	: Entry("application 9 UDP/DTLS/SCTP webrtc-datachannel", std::move(mid), Direction::Unknown) {}

Description::Application::Application(const string &mline, string mid)
	: Entry(mline, std::move(mid), Direction::Unknown) {}

// Builds the section to answer with. The maximum message size states what one side is willing to
// receive, so the peer's value must not be echoed as ours; mid and SCTP port are carried over.
Description::Application Description::Application::reciprocate() const {
	Application reciprocated(*this);
	reciprocated.mMaxMessageSize.reset();
	return reciprocated;
}

string Description::Application::generateSdpLines(string_view eol) const {
	std::ostringstream out;
	out << Entry::generateSdpLines(eol);
	if (mSctpPort) out << "a=sctp-port:" << *mSctpPort << eol;
	if (mMaxMessageSize) out << "a=max-message-size:" << *mMaxMessageSize << eol;
	return out.str();
}

// Picks out the SCTP attributes and passes everything else to Entry. Attributes held in fields
// must not reach the raw list too, or generateSdpLines would write them twice.
void Description::Application::parseSdpLine(string_view line) {
	if (!StartsWith(line, "a=")) {
		Entry::parseSdpLine(line);
		return;
	}
	const auto [key, value] = SplitAttribute(line.substr(2));
	if (key == "sctp-port") {
		mSctpPort = static_cast<uint16_t>(ParseInt(value, "sctp-port"));
	} else if (key == "max-message-size") {
		mMaxMessageSize = ParseSizeCapped(value, "max-message-size");
	} else if (key == "sctpmap") {
		// Older form: "a=sctpmap:5000 webrtc-datachannel 1024"
		mSctpPort = static_cast<uint16_t>(ParseInt(value.substr(0, value.find(' ')), "sctpmap"));
	} else {
		Entry::parseSdpLine(line);
	}
}

// ---- Media ----

Description::Media::Media(const string &mline, string mid, Direction dir)
	: Entry(mline, std::move(mid), dir) {
	// Skips the protocol and reads the rest as payload types. Entry::description() gives the
	// stored m-line text, whereas Media::description() builds its list from mOrderedPayloadTypes,
	// which is still empty here.
	std::istringstream in(Entry::description());
	string proto, format;
	in >> proto;
	while (in >> format) {
		const int pt = ParseInt(format, "payload type");
		// A payload type repeated on the m-line is listed once. The placeholder RtpMap without a
		// format gives an fmtp or rtcp-fb line something to attach to when it comes before its
		// rtpmap line.
		if (!hasPayloadType(pt)) {
			mOrderedPayloadTypes.push_back(pt);
			mRtpMaps.emplace(pt, RtpMap(pt));
		}
	}
}

// Parses a single section given as text. The delegated constructor handles the first line, so the
// loop starts at 1; CheckLine runs before each parse and throws on anything that is not SDP. The
// mid stays empty unless an a=mid line sets it.
Description::Media::Media(const string &sdp) : Media(FirstMediaLine(sdp), "", Direction::Unknown) {
	const auto lines = SplitLines(sdp);
	for (size_t i = 1; i < lines.size(); ++i) {
		CheckLine(lines[i]);
		parseSdpLine(lines[i]);
	}
}

// Takes only the protocol from the stored text and the payload types from mOrderedPayloadTypes, so
// later codec changes show up. After removing 111 from "UDP/TLS/RTP/SAVPF 111 0" the result is
// "UDP/TLS/RTP/SAVPF 0".
string Description::Media::description() const {
	std::istringstream in(Entry::description());
	string proto;
	in >> proto;
	std::ostringstream out;
	out << proto;
	for (int pt : mOrderedPayloadTypes) out << ' ' << pt;
	return out.str();
}

// Turns the peer's section into ours: the direction is mirrored, and the SSRCs are dropped because
// they identify the peer's streams. The codecs, their parameters and the mid stay as they are.
Description::Media Description::Media::reciprocate() const {
	Media reciprocated(*this);
	reciprocated.setDirection(Reverse(direction()));
	reciprocated.clearSSRCs();
	return reciprocated;
}

// Records the SSRC both as attribute text for output and in mSsrcs and mCNameMap for lookup. With
// SSRC 1234, name "a" and msid "s" but no track id, it writes "ssrc:1234 cname:a", "ssrc:1234
// msid:s s" and the section-wide "msid:s s".
void Description::Media::addSSRC(uint32_t ssrc, optional<string> name, optional<string> msid,
								 optional<string> trackId) {
	const string s = std::to_string(ssrc);
	if (name) {
		mAttributes.push_back("ssrc:" + s + " cname:" + *name);
		mCNameMap[ssrc] = *name;
	} else {
		mAttributes.push_back("ssrc:" + s);
	}
	if (msid) {
		const string track = trackId.value_or(*msid);
		mAttributes.push_back("ssrc:" + s + " msid:" + *msid + " " + track);
		// Goes through addAttribute so that several SSRCs of the same stream and track share one
		// section-wide msid line.
		addAttribute("msid:" + *msid + " " + track);
	}
	if (std::find(mSsrcs.begin(), mSsrcs.end(), ssrc) == mSsrcs.end()) mSsrcs.push_back(ssrc);
}

// The prefix must be followed by a space or the end of the text, so removing SSRC 12 leaves the
// lines of SSRC 123 alone. Attribute text, list and name map are updated together to keep them in
// step.
void Description::Media::removeSSRC(uint32_t ssrc) {
	const string prefix = "ssrc:" + std::to_string(ssrc);
	mAttributes.erase(
		std::remove_if(mAttributes.begin(), mAttributes.end(),
					   [&](const string &a) { return a == prefix || StartsWith(a, prefix + " "); }),
		mAttributes.end());
	mSsrcs.erase(std::remove(mSsrcs.begin(), mSsrcs.end(), ssrc), mSsrcs.end());
	mCNameMap.erase(ssrc);
}

void Description::Media::replaceSSRC(uint32_t old, uint32_t ssrc, optional<string> name,
									 optional<string> msid, optional<string> trackID) {
	removeSSRC(old);
	addSSRC(ssrc, std::move(name), std::move(msid), std::move(trackID));
}

bool Description::Media::hasSSRC(uint32_t ssrc) const {
	return std::find(mSsrcs.begin(), mSsrcs.end(), ssrc) != mSsrcs.end();
}

// Also removes the section-wide "msid:" lines, since they name the stream the SSRCs belonged to.
void Description::Media::clearSSRCs() {
	mAttributes.erase(std::remove_if(mAttributes.begin(), mAttributes.end(),
									 [](const string &a) {
										 return StartsWith(a, "ssrc:") || StartsWith(a, "msid:");
									 }),
					  mAttributes.end());
	mSsrcs.clear();
	mCNameMap.clear();
}

std::vector<uint32_t> Description::Media::getSSRCs() const { return mSsrcs; }

optional<std::string> Description::Media::getCNameForSsrc(uint32_t ssrc) const {
	const auto it = mCNameMap.find(ssrc);
	return it == mCNameMap.end() ? nullopt : optional<string>(it->second);
}

int Description::Media::bitrate() const { return mBas; }
void Description::Media::setBitrate(int bitrate) { mBas = bitrate; }

bool Description::Media::hasPayloadType(int payloadType) const {
	return mRtpMaps.count(payloadType) != 0;
}

std::vector<int> Description::Media::payloadTypes() const { return mOrderedPayloadTypes; }

// Returns null for an unlisted payload type. The pointer refers to the element inside this object,
// so it must not be used after that payload type or the section is removed.
Description::Media::RtpMap *Description::Media::rtpMap(int payloadType) {
	const auto it = mRtpMaps.find(payloadType);
	return it == mRtpMaps.end() ? nullptr : &it->second;
}

const Description::Media::RtpMap *Description::Media::rtpMap(int payloadType) const {
	const auto it = mRtpMaps.find(payloadType);
	return it == mRtpMaps.end() ? nullptr : &it->second;
}

// mOrderedPayloadTypes holds the preference order and mRtpMaps the details; each payload type must
// be in both. Replacing a known type keeps its place in the order but discards its former feedback
// and parameters. The number is read first because map is moved from below.
void Description::Media::addRtpMap(RtpMap map) {
	const int pt = map.payloadType;
	if (!hasPayloadType(pt)) mOrderedPayloadTypes.push_back(pt);
	mRtpMaps.insert_or_assign(pt, std::move(map));
}

void Description::Media::removeRtpMap(int payloadType) {
	mRtpMaps.erase(payloadType);
	mOrderedPayloadTypes.erase(
		std::remove(mOrderedPayloadTypes.begin(), mOrderedPayloadTypes.end(), payloadType),
		mOrderedPayloadTypes.end());
}

// Compares names without regard to case. The matches are collected first because removeRtpMap
// erases from mRtpMaps, which would invalidate the iterator of a loop running over it.
void Description::Media::removeFormat(const string &format) {
	std::vector<int> matching;
	for (const auto &[pt, map] : mRtpMaps)
		if (impl::Lower(map.format) == impl::Lower(format)) matching.push_back(pt);
	for (int pt : matching) removeRtpMap(pt);
}

// Adds a retransmission format tied to another payload type through "apt". addRtxCodec(97, 96,
// 90000) yields "a=rtpmap:97 rtx/90000" and "a=fmtp:97 apt=96".
void Description::Media::addRtxCodec(int payloadType, int origPayloadType, unsigned int clockRate) {
	RtpMap map(std::to_string(payloadType) + " rtx/" + std::to_string(clockRate));
	map.addParameter("apt=" + std::to_string(origPayloadType));
	addRtpMap(std::move(map));
}

string Description::Media::generateSdpLines(string_view eol) const {
	std::ostringstream out;
	// A negative mBas means that no bandwidth is set, while zero is written out. The b-line has to
	// precede the attributes, which is why it comes before the Entry lines.
	if (mBas >= 0) out << "b=AS:" << mBas << eol;
	out << Entry::generateSdpLines(eol);
	out << "a=rtcp-mux" << eol;
	for (int pt : mOrderedPayloadTypes) {
		// at() depends on every ordered payload type having a map; a type present only in the
		// order list would throw here.
		const RtpMap &map = mRtpMaps.at(pt);
		// Types known only from the m-line have no codec name, so no rtpmap line can be written
		// for them. They still appear on the m-line through description().
		if (map.format.empty()) continue;
		out << "a=rtpmap:" << pt << ' ' << map.format << '/' << map.clockRate;
		if (!map.encParams.empty()) out << '/' << map.encParams;
		out << eol;
		for (const auto &fb : map.rtcpFbs) out << "a=rtcp-fb:" << pt << ' ' << fb << eol;
		if (!map.fmtps.empty()) {
			out << "a=fmtp:" << pt << ' ';
			for (size_t i = 0; i < map.fmtps.size(); ++i) out << (i ? ";" : "") << map.fmtps[i];
			out << eol;
		}
	}
	return out.str();
}

// Lines about codecs and SSRCs are turned into fields, the others go to Entry. rtcp-mux is
// swallowed because generateSdpLines writes it itself and would otherwise repeat it.
void Description::Media::parseSdpLine(string_view line) {
	if (StartsWith(line, "b=AS:")) {
		mBas = ParseInt(line.substr(5), "bandwidth");
		return;
	}
	if (!StartsWith(line, "a=")) {
		Entry::parseSdpLine(line);
		return;
	}
	const string_view attr = line.substr(2);
	const auto [key, value] = SplitAttribute(attr);
	if (key == "rtpmap") {
		RtpMap map(value);
		// The usual case, as the Media constructor has already made a placeholder from the m-line.
		// Updating it in place keeps feedback and parameters that were read before the rtpmap
		// line.
		if (auto *existing = rtpMap(map.payloadType)) {
			existing->setDescription(value);
		} else {
			addRtpMap(std::move(map));
		}
	} else if (key == "fmtp" || key == "rtcp-fb") {
		const auto space = value.find(' ');
		const string_view target = value.substr(0, space);
		const string rest = space == string_view::npos ? "" : string(value.substr(space + 1));
		// "*" addresses all payload types and so has no single map. Such a line, like one for an
		// unlisted payload type, is kept as raw text and written back unchanged.
		RtpMap *map = target == "*" ? nullptr : rtpMap(RtpMap::parsePayloadType(target));
		if (!map) {
			Entry::parseSdpLine(line);
		} else if (key == "fmtp") {
			map->addParameter(rest);
		} else {
			map->addFeedback(rest);
		}
	} else if (key == "rtcp-mux") {
		// always written for media sections
	} else if (key == "ssrc") {
		const string id(value.substr(0, value.find(' ')));
		const auto ssrc = static_cast<uint32_t>(ParseUnsigned32(id, "ssrc"));
		// A stream usually has several ssrc lines, one for each source attribute; the id is listed
		// once while each line is kept as text below.
		if (!hasSSRC(ssrc)) mSsrcs.push_back(ssrc);
		// The 7 skips " cname:". In "1234 cname:abc" the match is at index 4, so the name starts
		// at 11 and reads "abc".
		if (const auto cname = value.find(" cname:"); cname != string_view::npos)
			mCNameMap[ssrc] = string(value.substr(cname + 7));
		mAttributes.emplace_back(attr);
	} else {
		Entry::parseSdpLine(line);
	}
}

Description::Media::RtpMap::RtpMap(int payloadType) : payloadType(payloadType), clockRate(0) {}

Description::Media::RtpMap::RtpMap(string_view description) : payloadType(0), clockRate(0) {
	setDescription(description);
}

// RTP gives the payload type seven bits, hence the limit of 127.
int Description::Media::RtpMap::parsePayloadType(string_view view) {
	const int pt = ParseInt(view, "payload type");
	if (pt > 127) throw std::invalid_argument("Invalid SDP payload type: \"" + string(view) + "\"");
	return pt;
}

// Splits "111 opus/48000/2" into payload type 111, format "opus", clock rate 48000 and encParams
// "2". Feedback and parameters are left untouched, which Media::parseSdpLine relies on when
// updating an existing map.
void Description::Media::RtpMap::setDescription(string_view description) {
	// "<pt> <format>/<clock rate>[/<parameters>]"
	const auto space = description.find(' ');
	if (space == string_view::npos)
		throw std::invalid_argument("Invalid SDP rtpmap: \"" + string(description) + "\"");
	payloadType = parsePayloadType(description.substr(0, space));
	const string_view codec = description.substr(space + 1);
	const auto slash = codec.find('/');
	if (slash == string_view::npos || slash == 0)
		throw std::invalid_argument("Invalid SDP rtpmap: \"" + string(description) + "\"");
	format = string(codec.substr(0, slash));
	const string_view rateAndParams = codec.substr(slash + 1);
	const auto second = rateAndParams.find('/');
	// Without a second slash, second is npos and substr takes the whole remainder, as in
	// "VP8/90000".
	clockRate = ParseInt(rateAndParams.substr(0, second), "clock rate");
	encParams = second == string_view::npos ? "" : string(rateAndParams.substr(second + 1));
}

void Description::Media::RtpMap::addFeedback(string fb) {
	if (std::find(rtcpFbs.begin(), rtcpFbs.end(), fb) == rtcpFbs.end())
		rtcpFbs.push_back(std::move(fb));
}

// Matches any part of the text, so removing "nack" removes "nack pli" as well.
void Description::Media::RtpMap::removeFeedback(const string &str) {
	rtcpFbs.erase(std::remove_if(rtcpFbs.begin(), rtcpFbs.end(),
								 [&](const string &fb) { return fb.find(str) != string::npos; }),
				  rtcpFbs.end());
}

// Empty text is ignored, so an fmtp line without parameters does not leave an empty item in the
// joined list.
void Description::Media::RtpMap::addParameter(string p) {
	if (!p.empty() && std::find(fmtps.begin(), fmtps.end(), p) == fmtps.end())
		fmtps.push_back(std::move(p));
}

// Works on substrings like removeFeedback. A whole fmtp text read from SDP is one item, so a match
// on one of its parameters removes the entire text.
void Description::Media::RtpMap::removeParameter(const string &str) {
	fmtps.erase(std::remove_if(fmtps.begin(), fmtps.end(),
							   [&](const string &p) { return p.find(str) != string::npos; }),
				fmtps.end());
}

// ---- Audio and Video ----

Description::Audio::Audio(string mid, Direction dir)
	: Media("audio 9 UDP/TLS/RTP/SAVPF", std::move(mid), dir) {}

// A bare name gets 48 kHz and two channels, so "opus" becomes "opus/48000/2"; a name with a slash,
// such as "PCMA/8000", is used as given. The text then goes through the same parser as an rtpmap
// line and throws on the same errors.
void Description::Audio::addAudioCodec(int payloadType, string codec, optional<string> profile) {
	if (codec.find('/') == string::npos) codec += "/48000/2";
	RtpMap map(std::to_string(payloadType) + ' ' + codec);
	if (profile) map.addParameter(*profile);
	addRtpMap(std::move(map));
}

void Description::Audio::addOpusCodec(int payloadType, optional<string> profile) {
	addAudioCodec(payloadType, "opus", std::move(profile));
}

void Description::Audio::addPCMACodec(int payloadType, optional<string> profile) {
	addAudioCodec(payloadType, "PCMA/8000", std::move(profile));
}

void Description::Audio::addPCMUCodec(int payloadType, optional<string> profile) {
	addAudioCodec(payloadType, "PCMU/8000", std::move(profile));
}

void Description::Audio::addAACCodec(int payloadType, optional<string> profile) {
	addAudioCodec(payloadType, "MP4A-LATM/44100", std::move(profile));
}

Description::Video::Video(string mid, Direction dir)
	: Media("video 9 UDP/TLS/RTP/SAVPF", std::move(mid), dir) {}

// A name without a clock rate gets 90000, the usual RTP clock for video. Each codec announces
// NACK, picture loss and bandwidth estimate feedback; the optional profile becomes its fmtp text.
void Description::Video::addVideoCodec(int payloadType, string codec, optional<string> profile) {
	if (codec.find('/') == string::npos) codec += "/90000";
	RtpMap map(std::to_string(payloadType) + ' ' + codec);
	map.addFeedback("nack");
	map.addFeedback("nack pli");
	map.addFeedback("goog-remb");
	if (profile) map.addParameter(*profile);
	addRtpMap(std::move(map));
}

void Description::Video::addH264Codec(int payloadType, optional<string> profile) {
	addVideoCodec(payloadType, "H264", std::move(profile));
}

void Description::Video::addH265Codec(int payloadType, optional<string> profile) {
	addVideoCodec(payloadType, "H265", std::move(profile));
}

void Description::Video::addVP8Codec(int payloadType, optional<string> profile) {
	addVideoCodec(payloadType, "VP8", std::move(profile));
}

void Description::Video::addVP9Codec(int payloadType, optional<string> profile) {
	addVideoCodec(payloadType, "VP9", std::move(profile));
}

void Description::Video::addAV1Codec(int payloadType, optional<string> profile) {
	addVideoCodec(payloadType, "AV1", std::move(profile));
}

// ---- Description ----

Description::Description(const string &sdp, string typeString)
	: Description(sdp, stringToType(typeString)) {}

// Builds the description in one pass. Empty text is accepted and gives a description without
// sections, with a fresh session id. Any error throws, so no half-parsed object is left behind.
Description::Description(const string &sdp, Type type, Role role)
	: mType(Type::Unspec), mRole(role) {
	hintType(type);
	mUsername = "rtc";
	mSessionId = RandomSessionId();

	shared_ptr<Entry> current;
	// Index of the first candidate read since the current m-line. Candidates usually precede or
	// follow a=mid in no fixed order, so they can be given their mid only once the section is
	// complete.
	size_t sectionCandidatesBegin = 0;
	std::set<string> mids; // a search of the sections for each would be quadratic in a huge text
	// Runs at each new m-line and once after the loop. It requires a mid that is present and
	// unique, because sections are looked up by it, and only then adds the section to mEntries.
	const auto finishSection = [&] {
		if (!current) return;
		for (size_t i = sectionCandidatesBegin; i < mCandidates.size(); ++i)
			mCandidates[i].hintMid(current->mid());
		if (current->mid().empty()) throw std::invalid_argument("SDP media section without a=mid");
		if (!mids.insert(current->mid()).second)
			throw std::invalid_argument("Duplicate SDP mid \"" + current->mid() + "\"");
		if (auto app = std::dynamic_pointer_cast<Application>(current)) {
			// The first active application section wins; a removed one is held only until a later
			// one replaces it. With a section at port 0 followed by one at port 9, mApplication
			// ends up on the second.
			if (!mApplication || mApplication->isRemoved()) mApplication = app;
		}
		mEntries.push_back(std::move(current));
		current.reset();
	};

	for (const string &line : SplitLines(sdp)) {
		CheckLine(line);
		if (StartsWith(line, "m=")) {
			finishSection();
			const string mline = line.substr(2);
			std::istringstream in(mline);
			string kind, port, proto;
			if (!(in >> kind >> port >> proto))
				throw std::invalid_argument("Invalid SDP media line: \"" + line + "\"");
			ParseInt(port, "port");
			if (kind == "application")
				current = std::make_shared<Application>(mline, "");
			else
				current = std::make_shared<Media>(mline, "", Direction::Unknown);
			sectionCandidatesBegin = mCandidates.size();
			continue;
		}
		// The origin line belongs to the session, so it is read only before the first m-line. Its
		// values replace the default name and the random id set above.
		if (StartsWith(line, "o=") && !current) {
			std::istringstream in(line.substr(2));
			in >> mUsername >> mSessionId;
			continue;
		}
		// Lines other than attributes matter only inside a section, such as its bandwidth; session
		// lines like v=, s= and t= are dropped because generateSdp writes its own.
		if (!StartsWith(line, "a=")) {
			if (current) current->parseSdpLine(line);
			continue;
		}
		const string_view attr = string_view(line).substr(2);
		const auto [key, value] = SplitAttribute(attr);
		// Transport attributes are caught here whether they stand at session or media level, since
		// bundled sections share one transport. For the credentials the first value wins. They
		// must not reach the section, because generateSdp writes them for each one.
		if (key == "ice-ufrag") {
			if (!mIceUfrag) mIceUfrag = string(value);
		} else if (key == "ice-pwd") {
			if (!mIcePwd) mIcePwd = string(value);
		} else if (key == "ice-options") {
			std::istringstream in{string(value)};
			string option;
			while (in >> option) addIceOption(option);
		} else if (key == "fingerprint") {
			if (!mFingerprint) mFingerprint = ParseFingerprint(value);
		} else if (key == "setup") {
			// Unlike the credentials, the last setup line wins, and any value other than "active"
			// or "passive" counts as actpass.
			mRole = value == "active"    ? Role::Active
					: value == "passive" ? Role::Passive
										 : Role::ActPass;
		} else if (key == "candidate") {
			mCandidates.emplace_back(string(attr));
		} else if (key == "end-of-candidates") {
			mEnded = true;
		} else if (key == "group" || key == "msid-semantic") {
			// written afresh from the media sections
		} else if (current) {
			current->parseSdpLine(line);
		} else {
			mAttributes.emplace_back(attr);
		}
	}
	// The last section has no following m-line to close it, so without this call it would be lost.
	finishSection();
}

Description::Description(const Description &other)
	: mType(other.mType), mRole(other.mRole), mUsername(other.mUsername),
	  mSessionId(other.mSessionId), mIceOptions(other.mIceOptions), mIceUfrag(other.mIceUfrag),
	  mIcePwd(other.mIcePwd), mFingerprint(other.mFingerprint), mAttributes(other.mAttributes),
	  mCandidates(other.mCandidates), mEnded(other.mEnded) {
	// Clones each section, as copying the shared pointers would let a change in one description
	// show up in the other.
	for (const auto &entry : other.mEntries) {
		if (auto app = std::dynamic_pointer_cast<Application>(entry)) {
			auto copy = std::make_shared<Application>(*app);
			// Points mApplication at the clone held in mEntries, so that application() and media()
			// give the same object. Keeping the old pointer would tie the copy to the source.
			if (entry == other.mApplication) mApplication = copy;
			mEntries.push_back(std::move(copy));
		} else {
			mEntries.push_back(std::make_shared<Media>(*std::dynamic_pointer_cast<Media>(entry)));
		}
	}
}

Description &Description::operator=(const Description &other) {
	if (this != &other) {
		// The deep copy is made before anything is changed, so this object keeps its contents if
		// copying throws.
		Description copy(other);
		*this = std::move(copy);
	}
	return *this;
}

Description::Type Description::type() const { return mType; }
string Description::typeString() const { return typeToString(mType); }
Description::Role Description::role() const { return mRole; }

// The first section that is not removed carries the shared transport. "0" is the fallback when
// there is none, so that addCandidate still has a mid to hint.
string Description::bundleMid() const {
	for (const auto &entry : mEntries)
		if (!entry->isRemoved()) return entry->mid();
	return "0";
}

std::vector<string> Description::iceOptions() const { return mIceOptions; }
optional<string> Description::iceUfrag() const { return mIceUfrag; }
optional<string> Description::icePwd() const { return mIcePwd; }
optional<CertificateFingerprint> Description::fingerprint() const { return mFingerprint; }
bool Description::ended() const { return mEnded; }

// Only fills in a missing type; a type already known is never overwritten.
void Description::hintType(Type type) {
	if (mType == Type::Unspec) mType = type;
}

// Throws before storing, so a rejected value leaves the previous fingerprint in place.
void Description::setFingerprint(CertificateFingerprint fingerprint) {
	if (!fingerprint.isValid())
		throw std::invalid_argument("Invalid certificate fingerprint \"" + fingerprint.value +
									"\"");
	mFingerprint = std::move(fingerprint);
}

void Description::addIceOption(string option) {
	if (std::find(mIceOptions.begin(), mIceOptions.end(), option) == mIceOptions.end())
		mIceOptions.push_back(std::move(option));
}

void Description::removeIceOption(const string &option) {
	mIceOptions.erase(std::remove(mIceOptions.begin(), mIceOptions.end(), option),
					  mIceOptions.end());
}

std::vector<string> Description::attributes() const { return mAttributes; }

void Description::addAttribute(string attr) {
	if (StartsWith(attr, "a=")) attr.erase(0, 2);
	if (std::find(mAttributes.begin(), mAttributes.end(), attr) == mAttributes.end())
		mAttributes.push_back(std::move(attr));
}

// Unlike the method of the same name on Entry, this needs the full attribute text; a key alone
// does not match "key:value".
void Description::removeAttribute(const string &attr) {
	mAttributes.erase(std::remove(mAttributes.begin(), mAttributes.end(), attr), mAttributes.end());
}

std::vector<Candidate> Description::candidates() const { return mCandidates; }

// Hands the candidates over and leaves the list empty. The end mark is cleared with them, since it
// referred to the list just taken.
std::vector<Candidate> Description::extractCandidates() {
	std::vector<Candidate> result;
	std::swap(result, mCandidates);
	mEnded = false;
	return result;
}

bool Description::hasCandidate(const Candidate &candidate) const {
	return std::find(mCandidates.begin(), mCandidates.end(), candidate) != mCandidates.end();
}

// The mid is hinted before the duplicate search, so the candidate is compared in the same form in
// which it would be stored.
void Description::addCandidate(Candidate candidate) {
	candidate.hintMid(bundleMid());
	if (!hasCandidate(candidate)) mCandidates.push_back(std::move(candidate));
}

void Description::addCandidates(std::vector<Candidate> candidates) {
	for (auto &candidate : candidates) addCandidate(std::move(candidate));
}

void Description::endCandidates() { mEnded = true; }

Description::operator string() const { return generateSdp("\r\n"); }

optional<Candidate> Description::defaultCandidate() const {
	// The first resolved UDP candidate of the highest priority goes on the bundle m-line.
	optional<Candidate> best;
	for (const auto &candidate : mCandidates)
		if (candidate.isResolved() && candidate.transportType() == Candidate::TransportType::Udp &&
			(!best || candidate.priority() > best->priority()))
			best = candidate;
	return best;
}

// Writes the session part, then each section followed by the shared transport attributes. Removed
// sections are written too, because offer and answer match their m-lines by position.
string Description::generateSdp(string_view eol) const {
	std::ostringstream out;
	out << "v=0" << eol;
	out << "o=" << mUsername << ' ' << mSessionId << " 0 IN IP4 127.0.0.1" << eol;
	out << "s=-" << eol;
	out << "t=0 0" << eol;

	// Removed sections are left out of the BUNDLE group, as a rejected m-line cannot take part in
	// it.
	std::vector<string> bundle;
	for (const auto &entry : mEntries)
		if (!entry->isRemoved()) bundle.push_back(entry->mid());
	if (!bundle.empty()) {
		out << "a=group:BUNDLE";
		for (const auto &mid : bundle) out << ' ' << mid;
		out << eol;
	}
	if (hasAudioOrVideo()) out << "a=msid-semantic:WMS *" << eol;
	for (const auto &attr : mAttributes) out << "a=" << attr << eol;

	const auto candidate = defaultCandidate();
	const string addr = candidate ? *candidate->address() : "0.0.0.0";
	const uint16_t port = candidate ? *candidate->port() : 9;
	const string first = bundleMid();

	for (const auto &entry : mEntries) {
		// Only the bundle section shows the real address and port and carries the candidates;
		// repeating them for each section would add nothing, as all use the same transport.
		const bool isFirst = !entry->isRemoved() && entry->mid() == first;
		out << entry->generateSdp(eol, isFirst ? addr : "0.0.0.0", isFirst ? port : 9);
		if (mIceUfrag) out << "a=ice-ufrag:" << *mIceUfrag << eol;
		if (mIcePwd) out << "a=ice-pwd:" << *mIcePwd << eol;
		if (!mIceOptions.empty()) {
			out << "a=ice-options:";
			for (size_t i = 0; i < mIceOptions.size(); ++i) out << (i ? " " : "") << mIceOptions[i];
			out << eol;
		}
		if (mFingerprint)
			out << "a=fingerprint:"
				<< CertificateFingerprint::AlgorithmIdentifier(mFingerprint->algorithm) << ' '
				<< mFingerprint->value << eol;
		out << "a=setup:" << RoleName(mRole) << eol;
		if (isFirst) {
			for (const auto &c : mCandidates) out << string(c) << eol;
			if (mEnded) out << "a=end-of-candidates" << eol;
		}
	}
	return out.str();
}

// Works on a deep copy, so dropping the media sections does not touch this object. If there is no
// application section, one is added to the copy. Candidates then follow the new first section,
// because generateSdp works out the bundle mid again.
string Description::generateApplicationSdp(string_view eol) const {
	Description copy(*this);
	copy.mEntries.erase(std::remove_if(copy.mEntries.begin(), copy.mEntries.end(),
									   [](const shared_ptr<Entry> &e) {
										   return !std::dynamic_pointer_cast<Application>(e);
									   }),
						copy.mEntries.end());
	if (!copy.mApplication) copy.addApplication();
	return copy.generateSdp(eol);
}

bool Description::hasApplication() const { return mApplication && !mApplication->isRemoved(); }

bool Description::hasAudioOrVideo() const {
	return std::any_of(mEntries.begin(), mEntries.end(), [](const shared_ptr<Entry> &e) {
		return !e->isRemoved() && std::dynamic_pointer_cast<Media>(e);
	});
}

// Removed sections count as well, so their mids remain taken.
bool Description::hasMid(string_view mid) const {
	return std::any_of(mEntries.begin(), mEntries.end(),
					   [&](const shared_ptr<Entry> &e) { return e->mid() == mid; });
}

// A section with the same mid is replaced at its place, which keeps the m-line order; otherwise
// the new one goes to the end. The returned index is the one media() accepts.
int Description::addMedia(Media media) {
	const string mid = media.mid();
	for (size_t i = 0; i < mEntries.size(); ++i)
		if (mEntries[i]->mid() == mid) {
			mEntries[i] = std::make_shared<Media>(std::move(media));
			return static_cast<int>(i);
		}
	mEntries.push_back(std::make_shared<Media>(std::move(media)));
	return static_cast<int>(mEntries.size() - 1);
}

// The previous application section is taken out first, so sections after it move down by one and
// indexes obtained earlier may no longer fit. The same pointer goes into mApplication and
// mEntries, which removeApplication needs to find it.
int Description::addMedia(Application application) {
	removeApplication();
	mApplication = std::make_shared<Application>(std::move(application));
	mEntries.push_back(mApplication);
	return static_cast<int>(mEntries.size() - 1);
}

int Description::addApplication(string mid) { return addMedia(Application(std::move(mid))); }
int Description::addVideo(string mid, Direction dir) {
	return addMedia(Video(std::move(mid), dir));
}
int Description::addAudio(string mid, Direction dir) {
	return addMedia(Audio(std::move(mid), dir));
}

// Both must be cleared, as mApplication would otherwise keep a section alive that is no longer
// listed.
void Description::clearMedia() {
	mEntries.clear();
	mApplication.reset();
}

void Description::removeApplication() {
	if (!mApplication) return;
	mEntries.erase(std::remove(mEntries.begin(), mEntries.end(), mApplication), mEntries.end());
	mApplication.reset();
}

// The pointers are not owned by the caller: they last only as long as mEntries holds the section,
// so replacing or removing it invalidates them. An index outside the list throws
// std::out_of_range.
variant<Description::Media *, Description::Application *> Description::media(int index) {
	if (index < 0 || static_cast<size_t>(index) >= mEntries.size())
		throw std::out_of_range("Media index out of range");
	const auto &entry = mEntries[index];
	if (auto app = std::dynamic_pointer_cast<Application>(entry)) return app.get();
	return std::dynamic_pointer_cast<Media>(entry).get();
}

variant<const Description::Media *, const Description::Application *>
Description::media(int index) const {
	if (index < 0 || static_cast<size_t>(index) >= mEntries.size())
		throw std::out_of_range("Media index out of range");
	const auto &entry = mEntries[index];
	if (auto app = std::dynamic_pointer_cast<Application>(entry))
		return static_cast<const Application *>(app.get());
	return static_cast<const Media *>(std::dynamic_pointer_cast<Media>(entry).get());
}

int Description::mediaCount() const { return static_cast<int>(mEntries.size()); }

const Description::Application *Description::application() const { return mApplication.get(); }
Description::Application *Description::application() { return mApplication.get(); }

// Ignores case, and any unknown text gives Unspec, which a later hintType call can still fill in.
Description::Type Description::stringToType(const string &typeString) {
	const string type = impl::Lower(typeString);
	if (type == "offer") return Type::Offer;
	if (type == "answer") return Type::Answer;
	if (type == "pranswer") return Type::Pranswer;
	if (type == "rollback") return Type::Rollback;
	return Type::Unspec;
}

string Description::typeToString(Type type) {
	switch (type) {
	case Type::Offer: return "offer";
	case Type::Answer: return "answer";
	case Type::Pranswer: return "pranswer";
	case Type::Rollback: return "rollback";
	default: return "unspec";
	}
}

// Uses the string conversion, so the lines written end in CRLF.
std::ostream &operator<<(std::ostream &out, const Description &description) {
	return out << string(description);
}

std::ostream &operator<<(std::ostream &out, Description::Type type) {
	return out << Description::typeToString(type);
}

std::ostream &operator<<(std::ostream &out, Description::Role role) {
	return out << RoleName(role);
}

std::ostream &operator<<(std::ostream &out, const Description::Direction &direction) {
	const string name = DirectionName(direction);
	return out << (name.empty() ? "unknown" : name);
}

} // namespace rtc
