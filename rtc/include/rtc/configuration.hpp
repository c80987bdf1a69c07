#pragma once

#include "common.hpp"

namespace rtc {

struct RTC_CPP_EXPORT IceServer {
	enum class Type { Stun, Turn };
	enum class RelayType { TurnUdp, TurnTcp, TurnTls };

	// Parses [("stun"|"turn"|"turns") (":"|"://")][user ":" pass "@"]host[":" port]
	// ["?transport=" ("udp"|"tcp"|"tls")]. The credentials split at the first ':'; "%XX" escapes in
	// them are decoded. A bracketed IPv6 literal is accepted as host. Throws std::invalid_argument
	// naming what is wrong.
	IceServer(const string &url);

	// STUN
	IceServer(string hostname_, uint16_t port_);
	IceServer(string hostname_, string service_);

	// TURN
	IceServer(string hostname_, uint16_t port, string username_, string password_,
			  RelayType relayType_ = RelayType::TurnUdp);
	IceServer(string hostname_, string service_, string username_, string password_,
			  RelayType relayType_ = RelayType::TurnUdp);

	string hostname;
	uint16_t port;
	Type type;
	string username;
	string password;
	RelayType relayType;
};

struct RTC_CPP_EXPORT ProxyServer {
	enum class Type { Http, Socks5 };

	ProxyServer(Type type_, string hostname_, uint16_t port_);
	ProxyServer(Type type_, string hostname_, uint16_t port_, string username_, string password_);

	Type type;
	string hostname;
	uint16_t port;
	optional<string> username;
	optional<string> password;
};

enum class CertificateType { Default = 0, Ecdsa = 1, Rsa = 2 };

enum class TransportPolicy { All = 0, Relay = 1 };

struct RTC_CPP_EXPORT Configuration {
	std::vector<IceServer> iceServers;
	optional<ProxyServer> proxyServer; // not supported: ICE runs over UDP only
	optional<string> bindAddress;      // not supported by this ICE stack
	CertificateType certificateType = CertificateType::Default;
	TransportPolicy iceTransportPolicy = TransportPolicy::All;
	bool enableIceTcp = false;
	bool enableIceUdpMux = false;
	bool disableAutoNegotiation = false;
	bool disableAutoGathering = false;
	bool forceMediaTransport = false;
	bool disableFingerprintVerification = false;

	uint16_t portRangeBegin = 1024;
	uint16_t portRangeEnd = 65535;

	optional<size_t> mtu;            // DTLS record limit; unset means 1280
	optional<size_t> maxMessageSize; // announced in a=max-message-size; unset means 256 KiB

	// Each the path of a PEM file, or the PEM text itself (a value holding "-----BEGIN").
	optional<string> certificatePemFile;
	optional<string> keyPemFile;
	optional<string> keyPemPass;
};

} // namespace rtc
