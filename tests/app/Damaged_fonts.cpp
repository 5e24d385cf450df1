/*
 * Reads FreeSans into memory, cuts the bytes short or edits the table directory there, and writes
 * the result as FreeSans.ttf into the given directory.
 */
#include "tests/app/Damaged_fonts.hpp"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kelp::testing {

namespace {

std::string Read_free_sans() {
  std::ifstream In(KELP_FREESANS_TTF, std::ios::binary);
  std::string Bytes(std::istreambuf_iterator<char>(In), {});
  // A file that cannot be opened gives an empty string rather than an error, so the size is what
  // tells.
  if (Bytes.size() < 1000) throw std::runtime_error("cannot read " KELP_FREESANS_TTF);
  return Bytes;
}

std::string Write_font(const std::filesystem::path& Dir, const std::string& Bytes) {
  const std::filesystem::path Path = Dir / "FreeSans.ttf";
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out.write(Bytes.data(), std::streamsize(Bytes.size()));
  if (!Out) throw std::runtime_error("cannot write " + Path.string());
  return Path.string();
}

std::uint32_t Big_endian(const std::string& Bytes, std::size_t At, int Size) {
  std::uint32_t Value = 0;
  // Shifts in one byte at a time: 0x01 0x02 gives 0x0102. at() throws when the number runs past
  // the end of the bytes.
  for (int i = 0; i < Size; ++i) Value = Value << 8 | std::uint8_t(Bytes.at(At + std::size_t(i)));
  return Value;
}

}  // namespace

std::string Write_half_font(const std::filesystem::path& Dir) {
  const std::string Bytes = Read_free_sans();
  return Write_font(Dir, Bytes.substr(0, Bytes.size() / 2));
}

std::string Write_font_with_short_glyph_table(const std::filesystem::path& Dir) {
  std::string Bytes = Read_free_sans();
  // The table directory: 12 bytes of header, then 16 per table (tag,
  // checksum, offset, length).
  const std::uint32_t Tables = Big_endian(Bytes, 4, 2);
  for (std::uint32_t i = 0; i < Tables; ++i) {
    const std::size_t Record = 12 + 16 * std::size_t(i);
    if (Bytes.compare(Record, 4, "glyf") != 0) continue;
    // Only the declared length changes, 100000 becoming 2000; the offset, the checksum and the
    // glyph data stay as they were.
    const std::uint32_t Length = Big_endian(Bytes, Record + 12, 4) / 50;
    for (int k = 0; k < 4; ++k) Bytes[Record + 12 + std::size_t(k)] = char(Length >> (24 - 8 * k) & 0xff);
    return Write_font(Dir, Bytes);
  }
  throw std::runtime_error("FreeSans has no glyph table");
}

}  // namespace kelp::testing
