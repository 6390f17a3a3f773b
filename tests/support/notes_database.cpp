/*
 * Builds a small free-form notebook record by record, then damages fresh copies by overwriting
 * bytes in place, at offsets that hold only while the texts and their order in notes() stay as
 * they are.
 */
#include "tests/support/notes_database.h"

#include <algorithm>

#include "common/format/bytes.h"
#include "common/format/record.h"

namespace fv::test {
namespace {

constexpr uint16_t DATE = (14 << 9) | (3 << 5) | 15;  // 15 March 1994
constexpr uint16_t TIME = (14 << 11) | (30 << 5) | 4;
// 48 bytes of file header, then 12 of record header before each body: 48 + (12 + 44) + (12 + 7) +
// (12 + 100) = 235.
constexpr size_t DENTIST = 235;  // where the second data record begins

}  // namespace

Bytes notes() {
  FixtureWriter w(FreeForm, "NOTES");
  w.record({Base, textBytes("Call the printer about the spring catalogue."), 1, DATE, TIME});
  w.record({Key, textBytes("PRINTER"), 1, DATE, TIME});
  w.record({Free, Bytes(100, 0), 2, DATE, TIME});
  w.record({Base, textBytes("Dentist on Tuesday at nine."), 3, DATE, TIME});
  w.record({Key, textBytes("DENTIST"), 3, DATE, TIME});
  w.record({Base, textBytes("Order more index cards."), 4, DATE, TIME});
  w.record({Key, textBytes("CARDS"), 4, DATE, TIME});
  return w.bytes();
}

std::vector<Damaged> damagedNotes() {
  Damaged longLength{"LONG.FVD", notes()};
  // The body has 44 bytes; a length of 255 puts the next header at 48 + 12 + 255 = 315, inside the
  // last note's text.
  putU16(longLength.file, FIRST_RECORD_OFFSET + RH_LENGTH, 0x00FF);
  Damaged zeroedHeader{"ZERO.FVD", notes()};
  // Bytes 227 to 258: the end of the Free body, the 12-byte header and the first 12 bytes of the
  // note.
  std::fill(zeroedHeader.file.begin() + DENTIST - 8, zeroedHeader.file.begin() + DENTIST + 24, 0);
  return {longLength, zeroedHeader};
}

}  // namespace fv::test
