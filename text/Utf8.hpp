// Strict UTF-8 decoding: overlong forms, surrogates, values past U+10FFFF
// and cut sequences are errors, never guessed at.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kelp {

struct TUtf8Error {
  std::size_t byteOffset = 0;  // where the bad sequence starts
};

// The code points, or the offset of the first bad byte sequence.
std::optional<std::u32string> DecodeUtf8(std::string_view text, TUtf8Error* error = nullptr);

// Code points as UTF-8 (for messages and object names).
std::string EncodeUtf8(char32_t codePoint);
std::string EncodeUtf8(std::u32string_view text);

}  // namespace kelp
