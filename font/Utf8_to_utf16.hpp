// UTF-8 to UTF-16 as the font counts characters: in UTF-16 code units.
#pragma once

#include <string>
#include <string_view>

// Malformed input never stops the decoding: each maximal ill-formed
// subsequence becomes one U+FFFD, as Unicode recommends.
std::u16string Utf8_to_utf16(std::string_view Text);
