#pragma once

// Small text helpers the SDP, candidate and ICE server URL parsers share.

#include "common.hpp"

#include <algorithm>
#include <cctype>

namespace rtc::impl {

inline string Lower(string_view text) {
	string out(text);
	std::transform(out.begin(), out.end(), out.begin(),
				   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
	return out;
}

// Not empty, and decimal digits only.
inline bool IsDigits(string_view text) {
	return !text.empty() &&
		   std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

} // namespace rtc::impl
