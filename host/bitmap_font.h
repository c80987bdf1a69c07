// A 5 x 7 pixel font of upper-case letters, digits and common punctuation; lower case is drawn as
// upper case and anything else as a question mark.
#pragma once

#include <array>
#include <cstdint>

namespace demo_host {

constexpr int GlyphWidth = 5;
constexpr int GlyphHeight = 7;

// Seven rows, top first; bit 4 of a row is its leftmost pixel.
using GlyphRows = std::array<uint8_t, GlyphHeight>;

const GlyphRows& GlyphFor(char c);

}  // namespace demo_host
