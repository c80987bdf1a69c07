#include <gtest/gtest.h>

#include <string>

#include "winapi/text.h"

namespace {

// A code point beyond the Basic Multilingual Plane: a surrogate pair where wchar_t is UTF-16
// (Windows), one unit where it is UTF-32 (the stand-in elsewhere).
std::wstring Astral(char32_t codePoint) {
  if constexpr (sizeof(wchar_t) == 2) {
    const char32_t offset = codePoint - 0x10000;
    return {static_cast<wchar_t>(0xD800 + (offset >> 10)),
            static_cast<wchar_t>(0xDC00 + (offset & 0x3FF))};
  }
  return std::wstring(1, static_cast<wchar_t>(codePoint));
}

struct Utf8Case {
  const char* name;
  std::string utf8;
  std::wstring wide;
};

class Utf8ToWide : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8ToWide, GivesCodePointsWithReplacementForIllFormedSequences) {
  const Utf8Case& c = GetParam();
  const int length = static_cast<int>(c.utf8.size());
  const int needed = MultiByteToWideChar(CP_UTF8, 0, c.utf8.data(), length, nullptr, 0);
  ASSERT_EQ(needed, static_cast<int>(c.wide.size()));
  std::wstring wide(static_cast<size_t>(needed), L'?');
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, c.utf8.data(), length, wide.data(), needed), needed);
  EXPECT_EQ(wide, c.wide);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Utf8ToWide,
    ::testing::Values(Utf8Case{"Ascii", "C:/a b", L"C:/a b"},
                      Utf8Case{"AllLengths", "\x24\xC2\xA2\xE2\x82\xAC\xF0\x90\x8D\x88",
                               L"\x24\xA2\x20AC" + Astral(0x10348)},
                      Utf8Case{"LoneContinuation", "a\x80z", L"a\xFFFDz"},
                      Utf8Case{"InvalidByte", "a\xFFz", L"a\xFFFDz"},
                      Utf8Case{"TruncatedIsOneReplacement", "a\xE2\x82z", L"a\xFFFDz"},
                      Utf8Case{"Overlong", "\xC0\xAF", L"\xFFFD\xFFFD"},
                      Utf8Case{"Surrogate", "\xED\xA0\x80", L"\xFFFD\xFFFD\xFFFD"},
                      Utf8Case{"AboveUnicode", "\xF4\x90\x80\x80", L"\xFFFD\xFFFD\xFFFD\xFFFD"},
                      Utf8Case{"TruncatedAtEnd", "ab\xF0\x9F\x98", L"ab\xFFFD"},
                      Utf8Case{"EmbeddedZero", std::string("a\0b", 3), std::wstring(L"a\0b", 3)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8ToWide, MinusOneTakesTheTerminatorAlong) {
  wchar_t wide[8];
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "ab", -1, wide, 8), 3);
  EXPECT_EQ(std::wstring(wide), L"ab");
}

TEST(Utf8ToWide, FailuresSetTheLastError) {
  wchar_t wide[2];
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 3, wide, 2), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 0, wide, 2), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", 3, wide, 2), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
