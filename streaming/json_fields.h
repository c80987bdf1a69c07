// Single members pulled out of a JSON text by a byte search for the key, without parsing the rest.
// The first occurrence of `"key":` anywhere in the text counts, whatever its nesting; an absent member
// gives the default (numbers) or an empty text (strings).
#pragma once

#include <cstdint>
#include <string>

namespace vistrel {

// The value converted as atoi does, saturated to the 32-bit range.
int32_t JsonGetInt(const std::string& text, const char* key, int32_t defaultValue);
// The value converted as strtof does.
float JsonGetFloat(const std::string& text, const char* key, float defaultValue);
// The value converted as atof does.
double JsonGetDouble(const std::string& text, const char* key, double defaultValue);
// The bytes of a text value up to the next double quote, escapes left as they stand; empty when
// the value has no closing quote.
std::string JsonGetString(const std::string& text, const char* key);
// A text value with its escapes decoded; an unterminated value gives what was read.
std::string JsonGetStringUnescaped(const std::string& text, const char* key);

}  // namespace vistrel
