/*
 * Checks the UTF-8 to UTF-16 conversion against a table of byte strings and expected code units,
 * one generated test per row. The damaged rows fix how many U+FFFD come out. A valid start cut
 * short gives one for the whole piece, while a lead whose next byte cannot follow it gives one per
 * byte.
 */
#include "font/Utf8_to_utf16.hpp"

#include <gtest/gtest.h>

namespace {

struct TDecodeCase {
  // Also the suffix of the generated test name, so it must be unique and made of letters and
  // digits.
  const char* Name;
  std::string Utf8;
  std::u16string Expected;
};

// By name: GoogleTest would otherwise print the raw bytes, padding included.
void PrintTo(const TDecodeCase& Case, std::ostream* Out) { *Out << Case.Name; }

class Utf8Decoding : public testing::TestWithParam<TDecodeCase> {};

TEST_P(Utf8Decoding, GivesUtf16CodeUnits) {
  EXPECT_EQ(Utf8_to_utf16(GetParam().Utf8), GetParam().Expected);
}

// The literal is split before "b" because \x would take that letter as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Decoding,
    testing::Values(
        TDecodeCase{"Empty", "", u""},
        TDecodeCase{"Ascii", "Bla,Bla", u"Bla,Bla"},
        TDecodeCase{"TwoByte", "\xC3\xA4\xC3\x9F", u"\u00E4\u00DF"},
        TDecodeCase{"ThreeByte", "\xE2\x82\xAC", u"\u20AC"},
        TDecodeCase{"FourByteBecomesSurrogatePair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
        TDecodeCase{"LoneContinuation", "a\x80" "b", u"a\uFFFDb"},
        TDecodeCase{"TruncatedAtEnd", "a\xE2\x82", u"a\uFFFD"},
        TDecodeCase{"TruncatedBeforeAscii", "\xE2\x82" "b", u"\uFFFDb"},
        TDecodeCase{"OverlongSlash", "\xC0\xAF", u"\uFFFD\uFFFD"},
        TDecodeCase{"OverlongThreeByte", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        TDecodeCase{"EncodedSurrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        TDecodeCase{"AboveUnicode", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        TDecodeCase{"ForbiddenByte", "\xFF" "a", u"\uFFFDa"},
        TDecodeCase{"LastCodePoint", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"}),
    [](const testing::TestParamInfo<TDecodeCase>& Info) { return std::string(Info.param.Name); });

}  // namespace
