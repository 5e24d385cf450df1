/*
 * Converts between UTF-8 bytes and code points. Decoding takes one sequence at a time: the lead
 * byte gives the length and the least legal value, each continuation byte adds six bits, and the
 * finished value must pass one last test. Encoding picks the byte count by the size of the value.
 */
#include "text/Utf8.hpp"

namespace kelp {
namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the sequence a lead byte opens, and the smallest value it may
// carry (so overlong forms are refused); 0 for a byte that cannot lead.
struct TLead {
  int length;
  char32_t minimum;
  char32_t bits;
};

TLead ReadLead(unsigned char byte) {
  if (byte < 0x80) return {1, 0, byte};
  if ((byte & 0xE0) == 0xC0) return {2, 0x80, static_cast<char32_t>(byte & 0x1F)};
  if ((byte & 0xF0) == 0xE0) return {3, 0x800, static_cast<char32_t>(byte & 0x0F)};
  if ((byte & 0xF8) == 0xF0) return {4, 0x10000, static_cast<char32_t>(byte & 0x07)};
  return {0, 0, 0};
}

}  // namespace

std::optional<std::u32string> DecodeUtf8(std::string_view text, TUtf8Error* error) {
  std::u32string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const TLead lead = ReadLead(static_cast<unsigned char>(text[i]));
    // The length is tested before the loop, so text[i + k] stays inside the text even when the
    // last sequence is cut.
    bool good = lead.length > 0 && i + lead.length <= text.size();
    char32_t value = lead.bits;
    for (int k = 1; good && k < lead.length; ++k) {
      const auto byte = static_cast<unsigned char>(text[i + k]);
      good = IsContinuation(byte);
      value = (value << 6) | (byte & 0x3F);
    }
    // C0 80 carries 0, below the minimum 0x80 for two bytes, and is refused; E2 82 AC gives 0x20AC
    // and passes.
    good = good && value >= lead.minimum && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
    if (!good) {
      if (error) error->byteOffset = i;
      return std::nullopt;
    }
    decoded.push_back(value);
    i += lead.length;
  }
  return decoded;
}

// Only the size of c is looked at: callers must not pass surrogates or values above 0x10FFFF.
std::string EncodeUtf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

std::string EncodeUtf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) out += EncodeUtf8(c);
  return out;
}

}  // namespace kelp
