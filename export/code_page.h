// The 8-bit text of the old platform as UTF-8. The files hold whatever the
// user's code page put there; the exporter reads it through one of these
// tables, built into the program since the Windows build has no iconv.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace fv {

// Cp437 and Cp850 are the old screen's code pages, with the glyphs it
// showed for the bytes below 0x20 (TAB, LF and CR stay as they are) and for
// 0x7F. Latin1 reads the bytes as ISO 8859-1. Bytes maps byte b to U+00bb,
// so that a user can get every byte back and decode it again.
enum class CodePage { Cp437, Cp850, Latin1, Bytes };

// By the name the command line takes: "cp437", "cp850", "latin1", "bytes".
std::optional<CodePage> codePageNamed(std::string_view name);

// One byte's character as UTF-8: its octets (at most three, every
// character of the pages lying below U+10000), and room for a fourth, so
// that a writer may copy four at once and keep size of them.
struct Utf8Char {
  char bytes[4] = {};
  uint8_t size = 0;
};
using PageTable = std::array<Utf8Char, 256>;

// Every byte's character, for writers that decode a byte at a time.
const PageTable& pageTable(CodePage page);

// The UTF-8 of one byte.
std::string_view utf8Of(CodePage page, uint8_t byte);

// Appends the text, every byte decoded, NULs included, to out.
void appendUtf8(CodePage page, std::span<const uint8_t> text, std::string& out);

// A file name as the output shows it: as it is when it is UTF-8 already
// (what today's systems give), else decoded through the page (a name made
// on the old system, "CAF\x82.FVD").
std::string utf8FileName(CodePage page, std::string_view name);

}  // namespace fv
