#include "configuration.hpp"
#include "text.hpp"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace rtc {

namespace {

constexpr uint16_t kDefaultPort = 3478;
constexpr uint16_t kDefaultTlsPort = 5349;

[[noreturn]] void Reject(const string &url, const string &why) {
	throw std::invalid_argument("Invalid ICE server URL \"" + url + "\": " + why);
}

optional<uint16_t> ParsePort(string_view text) {
	if (text.size() > 5 || !impl::IsDigits(text)) return nullopt;
	const unsigned long value = std::stoul(string(text));
	if (value == 0 || value > 65535) return nullopt;
	return static_cast<uint16_t>(value);
}

uint16_t ServicePort(const string &service) {
	if (auto port = ParsePort(service)) return *port;
	throw std::invalid_argument("Invalid ICE server port \"" + service + "\"");
}

int HexValue(char c) {
	if (c >= '0' && c <= '9') return c - '0';
	c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	if (c >= 'a' && c <= 'f') return c - 'a' + 10;
	return -1;
}

string PercentDecode(const string &url, string_view text) {
	string out;
	for (size_t i = 0; i < text.size(); ++i) {
		if (text[i] != '%') {
			out += text[i];
			continue;
		}
		const int high = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
		const int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
		if (high < 0 || low < 0) Reject(url, "bad percent escape in credentials");
		out += static_cast<char>(high * 16 + low);
		i += 2;
	}
	return out;
}

} // namespace

IceServer::IceServer(const string &url) {
	string_view rest = url;

	// Scheme: only the known ones; anything before a ':' that is not one is the host.
	bool secure = false;
	type = Type::Stun;
	if (const auto colon = rest.find(':'); colon != string_view::npos) {
		const string scheme = impl::Lower(rest.substr(0, colon));
		const bool known = scheme == "stun" || scheme == "turn" || scheme == "turns";
		if (known) {
			type = scheme == "stun" ? Type::Stun : Type::Turn;
			secure = scheme == "turns";
			rest.remove_prefix(colon + 1);
			if (rest.substr(0, 2) == "//") rest.remove_prefix(2);
		} else if (rest.substr(colon, 3) == "://" || scheme == "stuns") {
			Reject(url, "unsupported scheme \"" + scheme + "\"");
		}
	}

	optional<string> transport;
	if (const auto query = rest.find('?'); query != string_view::npos) {
		const string parameter = impl::Lower(rest.substr(query + 1));
		if (parameter.rfind("transport=", 0) != 0)
			Reject(url, "unknown parameter \"" + parameter + "\"");
		transport = parameter.substr(10);
		if (*transport != "udp" && *transport != "tcp" && *transport != "tls")
			Reject(url, "unknown transport \"" + *transport + "\"");
		rest = rest.substr(0, query);
	}

	if (const auto at = rest.rfind('@'); at != string_view::npos) {
		const string_view credentials = rest.substr(0, at);
		const auto colon = credentials.find(':');
		if (colon == string_view::npos) Reject(url, "credentials need a user name and a password");
		username = PercentDecode(url, credentials.substr(0, colon));
		password = PercentDecode(url, credentials.substr(colon + 1));
		rest.remove_prefix(at + 1);
	}

	string_view portText;
	if (!rest.empty() && rest.front() == '[') {
		const auto close = rest.find(']');
		if (close == string_view::npos) Reject(url, "unterminated IPv6 address");
		hostname = string(rest.substr(1, close - 1));
		const string_view after = rest.substr(close + 1);
		if (!after.empty()) {
			if (after.front() != ':') Reject(url, "unexpected text after the IPv6 address");
			portText = after.substr(1);
			if (portText.empty()) Reject(url, "empty port");
		}
	} else {
		const auto colon = rest.find(':');
		if (colon != string_view::npos && rest.find(':', colon + 1) != string_view::npos)
			Reject(url, "an IPv6 address must be in brackets");
		hostname = string(rest.substr(0, colon));
		if (colon != string_view::npos) {
			portText = rest.substr(colon + 1);
			if (portText.empty()) Reject(url, "empty port");
		}
	}
	if (hostname.empty()) Reject(url, "no host name");
	if (hostname.find_first_of(" /\\@?#") != string::npos)
		Reject(url, "bad host name \"" + hostname + "\"");

	if (type == Type::Stun) {
		// STUN runs over UDP here; a transport other than UDP cannot be honoured.
		if (transport && *transport != "udp") Reject(url, "STUN supports only the udp transport");
		relayType = RelayType::TurnUdp;
	} else if (secure) {
		if (transport && *transport == "udp") Reject(url, "turns needs the tcp or tls transport");
		relayType = RelayType::TurnTls;
	} else {
		relayType = !transport || *transport == "udp" ? RelayType::TurnUdp
					: *transport == "tcp"             ? RelayType::TurnTcp
													  : RelayType::TurnTls;
	}

	if (portText.empty()) {
		port = relayType == RelayType::TurnTls ? kDefaultTlsPort : kDefaultPort;
	} else if (auto parsed = ParsePort(portText)) {
		port = *parsed;
	} else {
		Reject(url, "bad port \"" + string(portText) + "\"");
	}
}

IceServer::IceServer(string hostname_, uint16_t port_)
	: hostname(std::move(hostname_)), port(port_), type(Type::Stun), relayType(RelayType::TurnUdp) {
}

IceServer::IceServer(string hostname_, string service_)
	: IceServer(std::move(hostname_), ServicePort(service_)) {}

IceServer::IceServer(string hostname_, uint16_t port_, string username_, string password_,
					 RelayType relayType_)
	: hostname(std::move(hostname_)), port(port_), type(Type::Turn), username(std::move(username_)),
	  password(std::move(password_)), relayType(relayType_) {}

IceServer::IceServer(string hostname_, string service_, string username_, string password_,
					 RelayType relayType_)
	: IceServer(std::move(hostname_), ServicePort(service_), std::move(username_),
				std::move(password_), relayType_) {}

ProxyServer::ProxyServer(Type type_, string hostname_, uint16_t port_)
	: type(type_), hostname(std::move(hostname_)), port(port_) {}

ProxyServer::ProxyServer(Type type_, string hostname_, uint16_t port_, string username_,
						 string password_)
	: type(type_), hostname(std::move(hostname_)), port(port_), username(std::move(username_)),
	  password(std::move(password_)) {}

} // namespace rtc
