/*
 * Checks DecodeUtf8 against a table of well-formed and malformed byte strings, then checks that
 * EncodeUtf8 followed by DecodeUtf8 gives back the same character for encodings of one to four
 * bytes.
 */
#include "text/Utf8.hpp"

#include <gtest/gtest.h>

namespace kelp {
namespace {

// An empty decoded means the bytes must be refused, and badOffset is compared only then. It is
// where the bad sequence starts, not the byte that breaks it: the sequence cut off after "ab"
// reports 2.
struct TDecodeCase {
  const char* name;
  std::string bytes;
  std::optional<std::u32string> decoded;
  std::size_t badOffset = 0;
};

TEST(Utf8, DecodesValidTextAndPointsAtTheFirstBadSequence) {
  const TDecodeCase cases[] = {
      {"ascii", "Ab 1", U"Ab 1"},
      {"two, three and four bytes", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80", U"\u00E4\u20AC\U0001F600"},
      {"highest code point", "\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
      {"lone continuation byte", "a\x80", std::nullopt, 1},
      {"cut sequence at the end", "ab\xE2\x82", std::nullopt, 2},
      {"overlong slash", "\xC0\xAF", std::nullopt, 0},
      {"overlong three bytes", "x\xE0\x80\xAF", std::nullopt, 1},
      {"surrogate", "\xED\xA0\x80", std::nullopt, 0},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", std::nullopt, 0},
      {"not a lead byte", "\xFF", std::nullopt, 0},
      {"continuation missing inside", "\xE2\x28\xA1", std::nullopt, 0},
  };
  for (const TDecodeCase& c : cases) {
    TUtf8Error error;
    EXPECT_EQ(DecodeUtf8(c.bytes, &error), c.decoded) << c.name;
    if (!c.decoded) {
      EXPECT_EQ(error.byteOffset, c.badOffset) << c.name;
    }
  }
}

TEST(Utf8, EncodingIsDecodingsInverse) {
  for (char32_t c : {U'A', U'\u00E4', U'\u20AC', U'\U0001F600', U'\U0010FFFF'})
    EXPECT_EQ(DecodeUtf8(EncodeUtf8(c)), std::u32string(1, c));
}

}  // namespace
}  // namespace kelp
