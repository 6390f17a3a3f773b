// The listing's lines are built from digit tables, not through the general
// formatter; these tests print the same lines both ways, from the format
// texts the listing has always used, and demand the same bytes: line by
// line over the values at the edges of the fields, and whole listings of
// the cleaner's cases and of random databases under every switch.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/format/calendar_key.h"
#include "common/format/dos_date.h"
#include "common/format/field_value.h"
#include "common/format/record.h"
#include "common/text/format.h"
#include "sweep/body_dumps.h"
#include "sweep/calendar_key_line.h"
#include "sweep/listing_line.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fake_run.h"
#include "tests/support/fixture_writer.h"
#include "tests/support/printed.h"
#include "tests/support/sweep_cases.h"

namespace fv::test {
namespace {

// What the builder made of one line.
template <class Build>
std::string built(Build build) {
  FakePlatform sys;
  {
    // The line's life ends at the inner brace, before out() is read, so text that it hands over
    // only at its end is part of the result.
    ListingLine line(sys);
    build(line);
  }
  return sys.out();
}

// Values on both sides of each added decimal digit, with either sign, the ends of 16 bits, and
// 255, 256, 4095 and 4096 for the hexadecimal digits. Used as a length, a negative one becomes its
// unsigned twin: -1 is 65535.
const int16_t EDGE_WORDS[] = {0,     1,     9,     10,     99,   100,  999,   1000,  9999,
                              10000, 32767, -1,    -9,     -10,  -99,  -100,  -999,  -1000,
                              -9999, -10000, -32767, -32768, 4095, 4096, 255, 256};
// Mostly pairs around an added hexadecimal digit. With a width of four, 0xFFF still gets a zero in
// front, 0x1000 just fits and 0x10000 makes the column wider; positions have a width of six.
const uint32_t EDGE_LONGS[] = {0,        1,          0xF,        0x10,      0xFFF,
                               0x1000,   0xFFFF,     0x10000,    0xFFFFF,   0x100000,
                               0xFFFFFF, 0x1000000,  0xFFFFFFF,  0x10000000, 0xFFFFFFFF};

// The lines as the general formatter prints them.
void formatterRecordLine(std::string& out, int16_t kind, const RecordHeader& h) {
  // The argument picks the text and h.kind is the number printed, so a test can send any number
  // through the FREE line. That line alone prints the kind as a decimal, and OTHR has one blank
  // before "id" where the others have two.
  switch (kind) {
    case Free: out += printed("FREE:%04d  id:%04lx len:%04x", h.kind, h.id, h.length); break;
    case Base: out += printed("BASE:%04x  id:%04lx len:%04x", h.kind, h.id, h.length); break;
    case Key: out += printed("KEY: %04x  id:%04lx len:%04x", h.kind, h.id, h.length); break;
    case Template: out += printed("TEMP:%04x  id:%04lx len:%04x", h.kind, h.id, h.length); break;
    default: out += printed("OTHR:%04x id:%04lx len:%04x", h.kind, h.id, h.length); break;
  }
}

RecordTag tagOf(int16_t kind) {
  switch (kind) {
    case Free: return RecordTag::Free;
    case Base: return RecordTag::Base;
    case Key: return RecordTag::Key;
    case Template: return RecordTag::Template;
    default: return RecordTag::Other;
  }
}

void formatterStamp(std::string& out, const RecordHeader& header) {
  int16_t year = 0, month = 0, day = 0, hours = 0, minutes = 0, seconds = 0;
  unpackDate(header.date, &year, &month, &day);
  unpackTime(header.time, &hours, &minutes, &seconds);
  // Two digits are the least, not the most: the packed date reaches the year 2107, which comes out
  // as 207.
  out += printed(" DATE:%02d/%02d/%02d  %02d:%02d:%02d", month, day,
           static_cast<int16_t>(year - 1900), hours, minutes, seconds);
}

void formatterCalendarKey(std::string& out, std::span<const uint8_t> key) {
  // A key too short to decode gets a line with its length instead of its fields.
  std::optional<CalendarKey> k = decodeCalendarKey(key);
  if (!k) {
    out += printed(" ** key too short for its type: %d bytes **\n",
             static_cast<int16_t>(key.size()));
    return;
  }
  int16_t month = k->month;
  int16_t day = k->day;
  switch (k->type) {
    case Busy:
      out += printed(" \"BUSY %02d/%02d/%4d MAP:%s\"\n", month, day, k->year,
               busyMapDigits(k->busyMap));
      break;
    case Todo: out += printed(" \"TODO %02d/%02d/%4d\"\n", month, day, k->year); break;
    case Slot:
      out += printed(" \"SLOT %02d/%02d/%4d: %d:%02d%c\"\n", month, day, k->year,
               static_cast<int16_t>(k->hour), static_cast<int16_t>(k->minute), k->suffix);
      break;
    // This text has no line end, unlike the others, so what is listed next follows on the same
    // line.
    default: out += printed(" Unknown key type"); break;
  }
}

// Walks the body by the `next` of each field until no further one is found. The value is printed
// up to its first NUL while LEN gives its full size: "ab", a NUL and "cd" print as LEN:005 VAL:ab.
void formatterFieldValues(std::string& out, std::span<const uint8_t> body) {
  size_t position = 0;
  while (auto field = nextFieldValue(body, position)) {
    std::string value;
    for (size_t n = 0; n < field->value.size() && field->value[n] != 0; ++n)
      value.push_back(static_cast<char>(field->value[n]));
    // Both numbers are narrowed to signed 16 bits, so a field number of 65535 is printed as -1 in
    // three columns, -01.
    out += printed("  FLD:%03d LEN:%03d VAL:%s\n", static_cast<int16_t>(field->fieldNumber),
             static_cast<int16_t>(field->value.size()), value.c_str());
    position = field->next;
  }
}

TEST(ListingDifferential, RecordLinesAndStampsAtTheEdgesOfTheirFields) {
  // The 4 takes the OTHR line, as does any kind that is not one of the four named.
  const int16_t kinds[] = {Free, Base, Key, Template, 4};
  for (int16_t kind : kinds) {
    for (int16_t word : EDGE_WORDS) {
      for (uint32_t id : EDGE_LONGS) {
        // With 4 the record's own kind is the edge word, even one that equals a named kind: the
        // tag decides on the text, not the number. The same word also serves as the length.
        RecordHeader h{id, kind == 4 ? word : kind, static_cast<uint16_t>(word), 0, 0};
        // A free record's kind is printed as a signed decimal: try them all.
        if (kind == Free) h.kind = word;
        std::string want;
        formatterRecordLine(want, kind, h);
        EXPECT_EQ(built([&](ListingLine& l) { appendRecordLine(l, tagOf(kind), h); }), want)
            << "kind " << h.kind << " id " << id << " len " << h.length;
      }
    }
  }
  // Every date and every time, the impossible ones among them.
  for (uint32_t v = 0; v <= 0xFFFF; ++v) {
    // Each value is tried once as the date and once as the time, the other half held fixed.
    for (RecordHeader h : {RecordHeader{0, 0, 0, static_cast<uint16_t>(v), 0x7BBD},
                           RecordHeader{0, 0, 0, 0x1463, static_cast<uint16_t>(v)}}) {
      std::string want;
      formatterStamp(want, h);
      // An ASSERT, since one wrong digit could otherwise be reported for tens of thousands of
      // values.
      ASSERT_EQ(built([&](ListingLine& l) { printStamp(l, h); }), want) << v;
    }
  }
}

TEST(ListingDifferential, PositionsTotalsAndFieldLines) {
  for (uint32_t position : EDGE_LONGS) {
    std::string want;
    want += printed("@%06lx ", position);
    EXPECT_EQ(built([&](ListingLine& l) { appendPosition(l, position); }), want);
  }
  // The counts' own edges: where a digit is added, and where 16 bits ended.
  for (uint32_t n : {0u, 9u, 10u, 9999u, 10000u, 32767u, 32768u, 65535u, 65536u, 99999u, 100000u,
                     999999999u, 1000000000u, 0xFFFFFFFFu}) {
    // The sums wrap in 32 bits, which adds edges of its own: 0 gives a count of 0xFFFFFFFF, and
    // 0xFFFFFFFF gives one of 0.
    RecordCounts c{n, n + 1, n ^ 0x80000000, n, n - 1, ~n};
    EXPECT_EQ(built([&](ListingLine& l) { appendTotals(l, c); }),
              printed("Total Records: %lu  Base: %lu  Key: %lu  Free: %lu  Other: %lu  Free Space: %lu\n",
                      c.total, c.base, c.key, c.free, c.other, c.freeSpace));
  }
  for (int16_t a : EDGE_WORDS) {
    uint16_t w = static_cast<uint16_t>(a);
    std::string want;
    // The length printed is the one passed in, whatever the value's own size. 70000 does not fit
    // in 16 bits and has to come out as 4464, which is 70000 - 65536.
    for (size_t length : {size_t{0}, size_t{5}, static_cast<size_t>(w), size_t{70000}}) {
      // At most 299 characters, so the values fall on both sides of 200.
      std::string value(static_cast<size_t>(w % 300), 'v');
      want.clear();
      want += printed("  FLD:%03d LEN:%03d VAL:%s\n", static_cast<int16_t>(w),
               static_cast<int16_t>(length), value.c_str());
      EXPECT_EQ(built([&](ListingLine& l) { appendFieldLine(l, w, length, value.c_str()); }),
                want);
    }
  }
}

TEST(ListingDifferential, KeyTextsStopAtTheirNulAndAt200Characters) {
  // The last text is given its size, for the NUL would end it otherwise. The formatter gets
  // c_str() and stops at "ab" by itself; the builder is handed all five bytes and has to find the
  // NUL.
  std::vector<std::string> texts = {"", "k", std::string(199, 'a'), std::string(200, 'b'),
                                    std::string(201, 'c'), std::string(600, 'd'),
                                    std::string("ab\0cd", 5)};
  for (const std::string& t : texts) {
    std::string want;
    want += printed(" \"%s\"\n", t.c_str());
    auto bytes = reinterpret_cast<const uint8_t*>(t.data());
    EXPECT_EQ(built([&](ListingLine& l) { appendKeyText(l, {bytes, t.size()}); }), want) << t.size();
  }
  // A long text goes out whole behind what the line holds.
  std::string longText(1000, 'x');
  EXPECT_EQ(built([&](ListingLine& l) { l.text("a").text(longText).text("b"); }),
            "a" + longText + "b");
  // And one larger than the room the platform hands out for a line.
  std::string longerText(3 * Platform::OUT_ROOM, 'y');
  EXPECT_EQ(built([&](ListingLine& l) { l.text("a").text(longerText).text("b"); }),
            "a" + longerText + "b");
}

// The standard's seeded generator, so that the cases stay the same.
class Dice {
 public:
  explicit Dice(uint64_t seed) : engine_(static_cast<std::mt19937_64::result_type>(seed)) {}
  // Gives 0 to n - 1; n must not be 0. The remainder is taken by hand because the standard fixes
  // the engine's numbers but not those of its distributions, which may differ between libraries.
  uint32_t below(uint32_t n) { return static_cast<uint32_t>(engine_() % n); }
  uint32_t word() { return below(0x10000); }
  uint32_t any() { return (word() << 16) | word(); }

 private:
  std::mt19937_64 engine_;
};

// About three bytes in four are printable, from the blank to '~' (32 + 94 = 126), and the rest may
// be any value. Without NULs a text is compared over its whole length instead of ending at an
// early zero.
Bytes randomBytes(Dice& dice, size_t n, bool withNuls) {
  Bytes bytes(n);
  for (uint8_t& b : bytes) {
    b = static_cast<uint8_t>(dice.below(4) == 0 ? dice.below(256) : ' ' + dice.below(95));
    if (!withNuls && b == 0) b = 'z';
  }
  return bytes;
}

TEST(ListingDifferential, CalendarKeysOfEveryTypeAndLength) {
  Dice dice(17);
  const uint8_t types[] = {Busy, Todo, Slot, 0, 9};
  for (int round = 0; round < 400; ++round) {
    for (uint8_t type : types) {
      Bytes key = randomBytes(dice, dice.below(13), true);
      // An empty key has no type byte to set and stays empty, which tests the shortest key. The
      // types 0 and 9 lead to the unknown type.
      if (!key.empty()) key[0] = type;
      std::string want;
      formatterCalendarKey(want, key);
      EXPECT_EQ(built([&](ListingLine& l) { printCalendarKey(l, key); }), want);
    }
  }
}

// The whole listing as the general formatter prints it, for a file with a
// valid header whose records are all whole (a partial header may end it);
// nothing for any other file.
std::optional<std::string> formatterListing(const Bytes& file, const SwitchFlags& flags) {
  if (file.size() < FIRST_RECORD_OFFSET) return std::nullopt;
  RecordHeader head = decodeRecordHeader(std::span<const uint8_t, RECORD_HEADER_SIZE>(
      file.data(), RECORD_HEADER_SIZE));
  FileHeader fh;
  std::copy(file.begin() + RECORD_HEADER_SIZE, file.begin() + FIRST_RECORD_OFFSET,
            fh.bytes.begin());
  // Files that fail here are left to other tests, as the text for them is not rebuilt.
  if (head.kind != 0 || head.length != FILE_HEADER_SIZE || fh.version() != FILE_VERSION)
    return std::nullopt;
  bool listing = !flags.quiet;
  std::string out;
  out += printed("Reading....\n \nProcessing Folvex file:%s  Name:%s\nType:%s\n", FAKE_FILE,
           fh.name(), databaseTypeText(fh.dbType()));
  RecordCounts c;
  size_t at = FIRST_RECORD_OFFSET;
  int ended = 0;
  for (;;) {
    // Printed before the end is looked for, so the last position is that of the end of the file,
    // or of a partial header. The "EOF" further down completes this line.
    if (flags.showPositions && listing) out += printed("@%06lx ", static_cast<uint32_t>(at));
    if (at == file.size()) break;
    if (file.size() - at < RECORD_HEADER_SIZE) {
      ended = static_cast<int>(file.size() - at);
      break;
    }
    RecordHeader h = decodeRecordHeader(
        std::span<const uint8_t, RECORD_HEADER_SIZE>(file.data() + at, RECORD_HEADER_SIZE));
    size_t bodyStart = at + RECORD_HEADER_SIZE;
    if (file.size() - bodyStart < h.length) return std::nullopt;
    Bytes body(file.begin() + static_cast<long>(bodyStart),
               file.begin() + static_cast<long>(bodyStart + h.length));
    at = bodyStart + h.length;
    // Counted before the quiet check below, because the totals are printed even when no record is.
    // A template counts as other, and the free space is the bodies' length without the headers.
    ++c.total;
    switch (h.kind) {
      case Base: ++c.base; break;
      case Key: ++c.key; break;
      case Free:
        ++c.free;
        c.freeSpace += h.length;
        break;
      default: ++c.other; break;
    }
    if (!listing) continue;
    formatterRecordLine(out, h.kind, h);
    bool stamped = h.kind == Free || h.kind == Base || h.kind == Key || h.kind == Template;
    if (flags.showStamps && stamped) formatterStamp(out, h);
    // A key's text goes on the same line, so its line is not ended here.
    if (h.kind != Key) out += "\n";
    // The body need not hold a NUL; the one added ends the C strings read from the copy, while the
    // calendar, field and hex forms get the body in its true length.
    Bytes text = body;
    text.push_back(0);
    if (h.kind == Key) {
      if (fh.dbType() == Calendar)
        formatterCalendarKey(out, body);
      else
        out += printed(" \"%s\"\n", reinterpret_cast<const char*>(text.data()));
    }
    if (h.kind != Base || !flags.dumpBaseData) continue;
    // The text and hex dumps come from the cleaner's own functions, run on a platform of their own
    // and copied in. For them only the place in the listing is compared; the field values are
    // rebuilt by the formatter.
    FakePlatform dumps;
    switch (dataBodyLayout(fh.dbType())) {
      case BodyLayout::Text: dumpText(dumps, reinterpret_cast<const char*>(text.data())); break;
      case BodyLayout::FieldValues: formatterFieldValues(out, body); break;
      case BodyLayout::Raw: dumpHex(dumps, body); break;
    }
    out += dumps.out();
  }
  if (ended != 0) out += printed("** WARNING: %d bytes not read **\n", static_cast<int16_t>(ended));
  if (flags.showPositions && listing) out += "EOF\n";
  out += printed("Total Records: %lu  Base: %lu  Key: %lu  Free: %lu  Other: %lu  Free Space: %lu\n",
                 c.total, c.base, c.key, c.free, c.other, c.freeSpace);
  return out;
}

// Every combination of -s, -a, -t and -b, listing without compaction.
std::vector<SwitchFlags> everyListingSwitch() {
  std::vector<SwitchFlags> all;
  // Each bit is one switch: 5 is -s and -t. The first is turned round because -s clears quiet.
  for (int bits = 0; bits < 16; ++bits) {
    SwitchFlags f;
    f.compact = false;
    f.quiet = (bits & 1) == 0;
    f.showPositions = (bits & 2) != 0;
    f.showStamps = (bits & 4) != 0;
    f.dumpBaseData = (bits & 8) != 0;
    all.push_back(f);
  }
  return all;
}

// Returns how many of the files the formatter's listing could be had for.
int expectSameListings(const std::vector<Bytes>& files) {
  int compared = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    for (const SwitchFlags& flags : everyListingSwitch()) {
      std::optional<std::string> want = formatterListing(files[i], flags);
      // A skipped file fails nothing, so the callers must check the returned count. It grows by
      // one for each file and switch set, 16 for a file that can be listed.
      if (!want) continue;
      ++compared;
      EXPECT_EQ(sweepOnFake({{FAKE_FILE, files[i]}}, flags).out, *want)
          << "file " << i << " -s " << !flags.quiet << " -a " << flags.showPositions << " -t "
          << flags.showStamps << " -b " << flags.dumpBaseData;
    }
  }
  return compared;
}

TEST(ListingDifferential, TheCleanersCasesListAlike) {
  std::vector<Bytes> files;
  for (const SweepCase& c : sweepCases()) files.push_back(c.before);
  // At least one comparison must have been made, or the test would pass without having compared
  // anything.
  EXPECT_GT(expectSameListings(files), 0);
}

Bytes randomBody(Dice& dice, int16_t kind, DbType dbType) {
  if (kind == Key && dbType == Calendar) {
    Bytes key = randomBytes(dice, dice.below(13), true);
    // Three in four get a type from 1 to 3; the others keep a random first byte, mostly an unknown
    // type.
    if (!key.empty() && dice.below(4) != 0) key[0] = static_cast<uint8_t>(1 + dice.below(3));
    return key;
  }
  // Up to 259 bytes, so that some keys go beyond the 200 characters where their text is cut.
  if (kind == Key) return randomBytes(dice, dice.below(260), dice.below(3) == 0);
  if (kind != Base) return randomBytes(dice, dice.below(40), true);
  if (dataBodyLayout(dbType) != BodyLayout::FieldValues)
    return randomBytes(dice, dice.below(300), dice.below(3) == 0);
  Bytes body;
  // The count is drawn once, when the loop starts: none to five values of up to 229 bytes, well
  // within the record's 16-bit length.
  for (uint32_t n = dice.below(6); n > 0; --n) {
    Bytes value = randomBytes(dice, dice.below(230), dice.below(4) == 0);
    body = concat({body, fieldValue(static_cast<uint16_t>(dice.word()),
                                    std::string(value.begin(), value.end()))});
  }
  return body;
}

int16_t randomKind(Dice& dice) {
  // Key stands here twice to be drawn twice as often as any other entry. One time in ten the kind
  // is any 16-bit value instead.
  const int16_t kinds[] = {Base, Key, Key, Free, Template, 4, 6, 7, 8, -1, INT16_MIN, INT16_MAX};
  if (dice.below(10) == 0) return static_cast<int16_t>(dice.word());
  return kinds[dice.below(std::size(kinds))];
}

uint32_t randomId(Dice& dice) {
  return dice.below(3) == 0 ? EDGE_LONGS[dice.below(std::size(EDGE_LONGS))] : dice.any();
}

TEST(ListingDifferential, RandomDatabasesListAlike) {
  const DbType types[] = {FreeForm,    PhoneMessage,     NameAndAddress,  Autodialer, UserDefinedTemplate,
                          CalendarNames, CalendarDataText, CalendarDataRaw, Calendar};
  Dice dice(2026);
  std::vector<Bytes> files;
  for (DbType type : types) {
    for (int n = 0; n < 3; ++n) {
      FixtureWriter writer(type);
      for (uint32_t r = dice.below(60); r > 0; --r) {
        int16_t kind = randomKind(dice);
        // Values in braces are worked out from left to right, so the body, the id and the two
        // stamps draw from the dice in this order.
        writer.record({kind, randomBody(dice, kind, type), randomId(dice),
                       static_cast<uint16_t>(dice.word()), static_cast<uint16_t>(dice.word())});
      }
      // The third file of each type ends in 1 to 11 stray bytes, too few for a record header,
      // which brings out the warning about bytes not read.
      if (n == 2) writer.raw(randomBytes(dice, 1 + dice.below(11), true));
      files.push_back(writer.bytes());
    }
  }
  // No file may be skipped here: nine types with three files each make 27, and 16 switch sets give
  // 432 comparisons.
  EXPECT_EQ(expectSameListings(files), static_cast<int>(files.size() * 16));
}

}  // namespace
}  // namespace fv::test
