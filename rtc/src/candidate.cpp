#include "candidate.hpp"
#include "text.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <sstream>
#include <stdexcept>

namespace rtc {

namespace {

bool IsNumber(const string &text) { return text.size() <= 10 && impl::IsDigits(text); }

} // namespace

Candidate::Candidate() = default;

Candidate::Candidate(string candidate) { parse(std::move(candidate)); }

Candidate::Candidate(string candidate, string mid) : Candidate(std::move(candidate)) {
	if (!mid.empty()) mMid = std::move(mid);
}

void Candidate::parse(string candidate) {
	const auto reject = [&candidate](const string &why) {
		throw std::invalid_argument("Invalid candidate \"" + candidate + "\": " + why);
	};
	string_view text = candidate;
	while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
	if (text.substr(0, 2) == "a=") text.remove_prefix(2);
	if (text.substr(0, 10) != "candidate:") reject("no \"candidate:\" prefix");
	text.remove_prefix(10);

	std::istringstream in{string(text)};
	string component, priority, typ;
	if (!(in >> mFoundation >> component >> mTransportString >> priority >> mNode >> mService >>
		  typ >> mTypeString))
		reject("too few fields");
	if (typ != "typ") reject("no \"typ\" field");
	if (!IsNumber(component) || !IsNumber(priority) || !IsNumber(mService)) reject("bad number");
	const unsigned long long comp = std::stoull(component), prio = std::stoull(priority),
							 port = std::stoull(mService);
	if (comp < 1 || comp > 256 || prio > 0xFFFFFFFFull || port > 65535)
		reject("number out of range");
	mComponent = static_cast<uint32_t>(comp);
	mPriority = static_cast<uint32_t>(prio);

	std::getline(in >> std::ws, mTail);

	const string type = impl::Lower(mTypeString);
	mType = type == "host"    ? Type::Host
			: type == "srflx" ? Type::ServerReflexive
			: type == "prflx" ? Type::PeerReflexive
			: type == "relay" ? Type::Relayed
							  : Type::Unknown;

	const string transport = impl::Lower(mTransportString);
	if (transport == "udp") {
		mTransportType = TransportType::Udp;
	} else if (transport == "tcp") {
		const auto pos = mTail.find("tcptype ");
		const string tcpType =
			pos == string::npos ? "" : mTail.substr(pos + 8, mTail.find(' ', pos + 8) - pos - 8);
		mTransportType = tcpType == "active"    ? TransportType::TcpActive
						 : tcpType == "passive" ? TransportType::TcpPassive
						 : tcpType == "so"      ? TransportType::TcpSo
												: TransportType::TcpUnknown;
	} else {
		mTransportType = TransportType::Unknown;
	}

	resolve(ResolveMode::Simple);
}

void Candidate::hintMid(string mid) {
	if (!mMid && !mid.empty()) mMid = std::move(mid);
}

void Candidate::changeAddress(string addr) { changeAddress(std::move(addr), mService); }

void Candidate::changeAddress(string addr, uint16_t port) {
	changeAddress(std::move(addr), std::to_string(port));
}

void Candidate::changeAddress(string addr, string service) {
	mNode = std::move(addr);
	mService = std::move(service);
	mFamily = Family::Unresolved;
	mAddress.clear();
	mPort = 0;
	resolve(ResolveMode::Simple);
}

bool Candidate::resolve(ResolveMode mode) {
	if (mNode.empty() || mService.empty()) return false;
	addrinfo hints{};
	hints.ai_family = AF_UNSPEC;
	hints.ai_socktype = SOCK_DGRAM;
	hints.ai_flags = AI_NUMERICSERV | (mode == ResolveMode::Simple ? AI_NUMERICHOST : 0);
	addrinfo *result = nullptr;
	if (getaddrinfo(mNode.c_str(), mService.c_str(), &hints, &result) != 0 || !result) return false;
	char host[NI_MAXHOST], service[NI_MAXSERV];
	const bool ok = getnameinfo(result->ai_addr, result->ai_addrlen, host, sizeof(host), service,
								sizeof(service), NI_NUMERICHOST | NI_NUMERICSERV) == 0;
	if (ok) {
		mFamily = result->ai_family == AF_INET6 ? Family::Ipv6 : Family::Ipv4;
		mAddress = host;
		mPort = static_cast<uint16_t>(std::stoul(service));
	}
	freeaddrinfo(result);
	return ok;
}

Candidate::Type Candidate::type() const { return mType; }
Candidate::TransportType Candidate::transportType() const { return mTransportType; }
uint32_t Candidate::priority() const { return mPriority; }

string Candidate::candidate() const {
	std::ostringstream out;
	out << "candidate:" << mFoundation << ' ' << mComponent << ' ' << mTransportString << ' '
		<< mPriority << ' ' << (isResolved() ? mAddress : mNode) << ' '
		<< (isResolved() ? std::to_string(mPort) : mService) << " typ " << mTypeString;
	if (!mTail.empty()) out << ' ' << mTail;
	return out.str();
}

string Candidate::mid() const { return mMid.value_or(""); }

Candidate::operator string() const { return "a=" + candidate(); }

bool Candidate::operator==(const Candidate &other) const {
	return mFoundation == other.mFoundation && mComponent == other.mComponent &&
		   impl::Lower(mTransportString) == impl::Lower(other.mTransportString) &&
		   mNode == other.mNode && mService == other.mService && mTypeString == other.mTypeString;
}

bool Candidate::operator!=(const Candidate &other) const { return !(*this == other); }

bool Candidate::isResolved() const { return mFamily != Family::Unresolved; }
Candidate::Family Candidate::family() const { return mFamily; }

optional<string> Candidate::address() const {
	return isResolved() ? optional<string>(mAddress) : nullopt;
}

optional<uint16_t> Candidate::port() const {
	return isResolved() ? optional<uint16_t>(mPort) : nullopt;
}

std::ostream &operator<<(std::ostream &out, const Candidate &candidate) {
	return out << string(candidate);
}

std::ostream &operator<<(std::ostream &out, const Candidate::Type &type) {
	switch (type) {
	case Candidate::Type::Host: return out << "host";
	case Candidate::Type::ServerReflexive: return out << "srflx";
	case Candidate::Type::PeerReflexive: return out << "prflx";
	case Candidate::Type::Relayed: return out << "relay";
	default: return out << "unknown";
	}
}

std::ostream &operator<<(std::ostream &out, const Candidate::TransportType &transportType) {
	switch (transportType) {
	case Candidate::TransportType::Udp: return out << "UDP";
	case Candidate::TransportType::TcpActive: return out << "TCP_active";
	case Candidate::TransportType::TcpPassive: return out << "TCP_passive";
	case Candidate::TransportType::TcpSo: return out << "TCP_so";
	case Candidate::TransportType::TcpUnknown: return out << "TCP_unknown";
	default: return out << "unknown";
	}
}

} // namespace rtc
