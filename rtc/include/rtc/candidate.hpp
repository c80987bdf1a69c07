#pragma once

#include "common.hpp"

#include <iosfwd>

namespace rtc {

class RTC_CPP_EXPORT Candidate {
public:
	enum class Family { Unresolved, Ipv4, Ipv6 };
	enum class Type { Unknown, Host, ServerReflexive, PeerReflexive, Relayed };
	enum class TransportType { Unknown, Udp, TcpActive, TcpPassive, TcpSo, TcpUnknown };

	Candidate();
	// The text may carry the "a=" prefix or not. Throws std::invalid_argument when it is not a
	// candidate line.
	Candidate(string candidate);
	Candidate(string candidate, string mid);

	void hintMid(string mid);
	void changeAddress(string addr);
	void changeAddress(string addr, uint16_t port);
	void changeAddress(string addr, string service);

	// Resolves a host name into an address without a DNS query when it is a numeric address.
	enum class ResolveMode { Simple, Lookup };
	bool resolve(ResolveMode mode = ResolveMode::Simple);

	Type type() const;
	TransportType transportType() const;
	uint32_t priority() const;
	string candidate() const; // "candidate:<foundation> <component> ..." without "a="
	string mid() const;       // empty when no mid is known
	operator string() const;  // the SDP line form "a=candidate:..."

	bool operator==(const Candidate &other) const;
	bool operator!=(const Candidate &other) const;

	bool isResolved() const;
	Family family() const;
	optional<string> address() const;
	optional<uint16_t> port() const;

private:
	void parse(string candidate);

	string mFoundation;
	uint32_t mComponent = 0, mPriority = 0;
	string mTypeString, mTransportString;
	Type mType = Type::Unknown;
	TransportType mTransportType = TransportType::Unknown;
	string mNode, mService;
	string mTail;

	optional<string> mMid;

	Family mFamily = Family::Unresolved;
	string mAddress;
	uint16_t mPort = 0;
};

RTC_CPP_EXPORT std::ostream &operator<<(std::ostream &out, const Candidate &candidate);
RTC_CPP_EXPORT std::ostream &operator<<(std::ostream &out, const Candidate::Type &type);
RTC_CPP_EXPORT std::ostream &operator<<(std::ostream &out,
										const Candidate::TransportType &transportType);

} // namespace rtc
