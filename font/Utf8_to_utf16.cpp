/*
 * Decodes UTF-8 one sequence at a time: the lead byte gives the number of continuation bytes, the
 * legal range of the second byte and the first payload bits, and each continuation byte then
 * shifts in six more. A finished code point is appended as one UTF-16 unit or as a surrogate pair.
 * A broken or truncated sequence becomes one replacement character, and decoding resumes at the
 * byte that broke it.
 */
#include "font/Utf8_to_utf16.hpp"

#include <cstddef>
#include <cstdint>

namespace {

constexpr char16_t Replacement_character = 0xFFFD;

struct TLead_byte {
  int Trailing = 0;              // continuation bytes that follow
  std::uint8_t Second_low = 0;   // allowed range of the second byte, which
  std::uint8_t Second_high = 0;  // excludes overlongs and surrogates
  char32_t Bits = 0;
};

// Trailing < 0 marks a byte that cannot start a sequence.
TLead_byte Classify_lead(std::uint8_t Byte) {
  if (Byte < 0x80) return {0, 0, 0, Byte};
  // 0xC0 and 0xC1 could only start overlong forms of ASCII, so they fall through to the last
  // return.
  if (Byte >= 0xC2 && Byte <= 0xDF) return {1, 0x80, 0xBF, char32_t(Byte & 0x1F)};
  if (Byte == 0xE0) return {2, 0xA0, 0xBF, char32_t(Byte & 0x0F)};
  if (Byte == 0xED) return {2, 0x80, 0x9F, char32_t(Byte & 0x0F)};
  if (Byte >= 0xE1 && Byte <= 0xEF) return {2, 0x80, 0xBF, char32_t(Byte & 0x0F)};
  if (Byte == 0xF0) return {3, 0x90, 0xBF, char32_t(Byte & 0x07)};
  if (Byte >= 0xF1 && Byte <= 0xF3) return {3, 0x80, 0xBF, char32_t(Byte & 0x07)};
  if (Byte == 0xF4) return {3, 0x80, 0x8F, char32_t(Byte & 0x07)};
  return {-1, 0, 0, 0};
}

void Append_code_point(std::u16string& Out, char32_t Code_point) {
  if (Code_point < 0x10000) {
    Out.push_back(char16_t(Code_point));
    return;
  }
  // U+1F600 leaves the offset 0xF600, whose upper ten bits 0x3D give 0xD83D and lower ten bits
  // 0x200 give 0xDE00.
  const char32_t Offset = Code_point - 0x10000;
  Out.push_back(char16_t(0xD800 + (Offset >> 10)));
  Out.push_back(char16_t(0xDC00 + (Offset & 0x3FF)));
}

}  // namespace

std::u16string Utf8_to_utf16(std::string_view Text) {
  std::u16string Out;
  // Enough for any input, as no sequence yields more UTF-16 units than it has bytes.
  Out.reserve(Text.size());
  std::size_t i = 0;
  while (i < Text.size()) {
    const TLead_byte Lead = Classify_lead(std::uint8_t(Text[i]));
    ++i;
    if (Lead.Trailing < 0) {
      Out.push_back(Replacement_character);
      continue;
    }
    char32_t Code_point = Lead.Bits;
    bool Complete = true;
    for (int k = 0; k < Lead.Trailing; ++k) {
      const std::uint8_t Low = k == 0 ? Lead.Second_low : 0x80;
      const std::uint8_t High = k == 0 ? Lead.Second_high : 0xBF;
      // The bytes E2 82 41 fail at 41, which is not consumed: the result is one U+FFFD followed by
      // "A".
      if (i >= Text.size() || std::uint8_t(Text[i]) < Low || std::uint8_t(Text[i]) > High) {
        Complete = false;  // the offending byte starts the next sequence
        break;
      }
      Code_point = (Code_point << 6) | (std::uint8_t(Text[i]) & 0x3F);
      ++i;
    }
    if (Complete)
      Append_code_point(Out, Code_point);
    else
      Out.push_back(Replacement_character);
  }
  return Out;
}
