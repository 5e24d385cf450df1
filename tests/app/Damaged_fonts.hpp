// Damaged copies of FreeSans, made at test time in a directory of the
// test's own, for the program's font failures.
#pragma once

#include <filesystem>
#include <string>

namespace kelp::testing {

// The first half of the file: the face opens and every advance is there,
// but the glyph table runs past the end, so every outline loads empty.
// Gives the path of the written FreeSans.ttf.
std::string Write_half_font(const std::filesystem::path& Dir);

// The whole file with its glyph table declared 2 % as long: the outlines
// at its start load, those behind it (all the Greek letters, the euro)
// load empty.
std::string Write_font_with_short_glyph_table(const std::filesystem::path& Dir);

// Characters of the program's set without a shape in that font: the 50
// Greek letters and the euro sign.
inline constexpr int Short_glyph_table_failures = 51;

}  // namespace kelp::testing
