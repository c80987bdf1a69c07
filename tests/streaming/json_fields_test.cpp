// The field readers: byte search, number skipping, conversion semantics and both string readers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "json_fields.h"

namespace vistrel {
namespace {

struct NumberCase {
  const char* name;
  std::string text;
  const char* key;
  int32_t asInt;    // JsonGetInt with default -7
  double asDouble;  // JsonGetDouble with default -7 (JsonGetFloat: the same, as a float)
};

TEST(JsonNumberReaders, FollowTheByteSearchAndTheRuntimeConversions) {
  const double inf = std::numeric_limits<double>::infinity();
  const NumberCase cases[] = {
      {"empty text", "", "fps", -7, -7},
      {"key absent", R"({"width":3})", "fps", -7, -7},
      {"pattern longer than text", R"({"a")", "framesPerSecond", -7, -7},
      {"plain value", R"({"fps":30})", "fps", 30, 30},
      {"blank and tab before value", "{\"fps\": \t30}", "fps", 30, 30},
      {"other white space left to the conversion", "{\"fps\":\n 25}", "fps", 25, 25},
      {"blank before colon: absent", R"({"fps" :30})", "fps", -7, -7},
      {"quoted number", R"({"fps":"30"})", "fps", 0, 0},
      {"null", R"({"fps":null})", "fps", 0, 0},
      {"object", R"({"fps":{"v":1}})", "fps", 0, 0},
      {"negative", R"({"fps":-12})", "fps", -12, -12},
      {"plus sign", R"({"fps":+5})", "fps", 5, 5},
      {"one beyond int32", R"({"fps":2147483648})", "fps", 2147483647, 2147483648.0},
      {"far below int32", R"({"fps":-99999999999})", "fps", -2147483647 - 1, -99999999999.0},
      {"fraction", R"({"dpr":2.9})", "dpr", 2, 2.9},
      {"exponent", R"({"dpr":1e3})", "dpr", 1, 1000},
      {"hexadecimal", R"({"dpr":0x10})", "dpr", 0, 16},
      {"infinity word", R"({"dpr":-Infinity})", "dpr", 0, -inf},
      {"beyond the range", R"({"dpr":1e999})", "dpr", 1, inf},
      {"first occurrence, nested", R"({"a":{"fps":10},"fps":20})", "fps", 10, 10},
      {"longer key does not match", R"({"myfps":1,"fpsMax":2,"fps":3})", "fps", 3, 3},
      {"letter case counts", R"({"FPS":1})", "fps", -7, -7},
      {"escaped key does not match", R"({"f\u0070s":1})", "fps", -7, -7},
      {"value at the very end", R"("fps":)", "fps", 0, 0},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(JsonGetInt(c.text, c.key, -7), c.asInt);
    EXPECT_EQ(JsonGetDouble(c.text, c.key, -7.0), c.asDouble);
    EXPECT_EQ(JsonGetFloat(c.text, c.key, -7.0f), static_cast<float>(c.asDouble));
  }
}

TEST(JsonNumberReaders, FloatRoundsToSinglePrecisionAndReadsNan) {
  EXPECT_EQ(JsonGetFloat(R"({"dpr":1.1})", "dpr", 0), 1.1f);
  EXPECT_NE(static_cast<double>(JsonGetFloat(R"({"dpr":1.1})", "dpr", 0)), 1.1);
  EXPECT_EQ(JsonGetDouble(R"({"dpr":1.1})", "dpr", 0), 1.1);
  EXPECT_TRUE(std::isnan(JsonGetFloat(R"({"dpr":NaN})", "dpr", 0)));
  EXPECT_TRUE(std::isnan(JsonGetDouble(R"({"dpr":nan})", "dpr", 0)));
}

struct StringCase {
  const char* name;
  std::string text;
  std::string raw;        // JsonGetString
  std::string unescaped;  // JsonGetStringUnescaped
};

TEST(JsonStringReaders, DifferInEscapesAndUnterminatedValues) {
  const StringCase cases[] = {
      {"empty text", "", "", ""},
      {"key absent", R"({"other":"x"})", "", ""},
      {"plain", R"({"type":"mousemove"})", "mousemove", "mousemove"},
      {"empty value", R"({"type":""})", "", ""},
      {"blank after colon: absent", R"({"type": "x"})", "", ""},
      {"pattern at the very end", R"({"type":")", "", ""},
      {"unterminated", R"({"type":"ab)", "", "ab"},
      {"escaped quote", R"({"type":"a\"b","n":1})", "a\\", "a\"b"},
      {"line breaks", R"({"type":"v=0\r\no=-\n"})", R"(v=0\r\no=-\n)", "v=0\r\no=-\n"},
      {"tab and backslash", R"({"type":"a\tb\\c"})", R"(a\tb\\c)", "a\tb\\c"},
      {"slash, b and f stand for themselves", R"({"type":"\/\b\f"})", R"(\/\b\f)", "/bf"},
      {"unicode escape not decoded", R"({"type":"\u00e9"})", R"(\u00e9)", "u00e9"},
      {"backslash last byte", "{\"type\":\"ab\\", "", "ab\\"},
      {"utf-8 passes through", "{\"type\":\"\xc3\xa9\"}", "\xc3\xa9", "\xc3\xa9"},
      {"skips a value that is not a text", R"({"type":1,"x":{"type":"key"}})", "key", "key"},
  };
  for (const StringCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(JsonGetString(c.text, "type"), c.raw);
    EXPECT_EQ(JsonGetStringUnescaped(c.text, "type"), c.unescaped);
  }
}

}  // namespace
}  // namespace vistrel
