// The benchmark's reference for exporting: the same bytes as
// `fvexport -f csv NAME` (fvexportref csv NAME) or `fvexport NAME` (fvexportref
// jsonl NAME), made the quickest plain way. The file comes in by read(2)
// through a 1 MiB buffer and its records are walked there; each data
// record's values are found in place and its row is put together straight
// into a 1 MiB output buffer, which goes out by write(2) whenever it is
// nearly full. Both walk the file twice, as the format asks: the form is
// the last template that gives fields, wherever it lies, so the templates
// are looked at before the first record; and the CSV header names a column
// for each value no field of the form takes, so that first walk also
// counts every data record's field numbers.
//
// It knows only what the benchmark's databases hold: a name-and-address
// database, whose form is the built-in one, or a database of another type
// whose form is none; templates of zeros only, which give no fields;
// values of printable ASCII only (so none holds a NUL), no field number
// twice in a record, every record whole. Anything else ends it with
// status 3 and a message on standard error, so that the benchmark's check
// of its bytes against fvexport's fails. A read error is taken for the end
// of the file.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "bench/reference_io.h"
#include "common/format/bytes.h"

namespace {

using ref::Input;
using ref::Output;
using ref::text;

constexpr size_t FILE_HEADER_RECORD_SIZE = 48;
constexpr size_t RECORD_HEADER_SIZE = 12;
constexpr size_t FIELD_NUMBERS = 2048;
constexpr size_t ROOM_PER_VALUE = 64;  // the value's key, quotes and commas, besides it doubled
constexpr uint16_t NAME_AND_ADDRESS = 102;
constexpr int16_t DATA = 1;
constexpr int16_t TEMPLATE = 5;

[[noreturn]] void unsupported(const char* what) {
  std::fprintf(stderr, "fvexportref: %s is beyond this reference\n", what);
  std::exit(3);
}

// The built-in name-and-address form's columns, in form order, with the
// field number each takes.
struct FormColumn {
  const char* name;
  uint16_t number;
};
constexpr FormColumn ADDRESS_COLUMNS[] = {
    {"Person", 1},        {"Company", 2},       {"Address", 3},
    {"City,St", 4},       {"ZIP", 5},           {"Home/Office/Data/Other", 7},
    {"Area Code", 8},     {"Phone Number", 9},  {"Ext", 10},
    {"Home/Office/Data/Other 2", 23}, {"Area Code 2", 24}, {"Phone Number 2", 25},
    {"Ext 2", 26},        {"Home/Office/Data/Other 3", 27}, {"Area Code 3", 28},
    {"Phone Number 3", 29}, {"Ext 3", 30},      {"Comments", 11},
};

// What a byte of a value asks of CSV and of JSON: nothing, quotes (CSV)
// or a backslash (JSON), or more than this reference does.
enum ByteNeed : uint8_t { Plain = 0, Special = 1, Beyond = 2 };
constexpr auto needsOf(const char* specials) {
  std::array<uint8_t, 256> needs{};
  for (int b = 0; b < 256; ++b) needs[b] = b >= 0x20 && b < 0x7F ? Plain : Beyond;
  for (const char* s = specials; *s != 0; ++s) needs[static_cast<uint8_t>(*s)] = Special;
  return needs;
}
constexpr auto CSV_NEEDS = needsOf(",\"");
constexpr auto JSON_NEEDS = needsOf("\"\\");

uint8_t needOf(const std::array<uint8_t, 256>& needs, const uint8_t* v, size_t n) {
  uint8_t need = Plain;
  for (size_t i = 0; i < n; ++i) need |= needs[v[i]];
  if (need & Beyond) unsupported("a byte other than printable ASCII");
  return need;
}

char* decimal(char* p, uint32_t v) {
  char digits[10];
  int n = 0;
  do digits[n++] = static_cast<char>('0' + v % 10); while ((v /= 10) != 0);
  while (n > 0) *p++ = digits[--n];
  return p;
}

char* twoDigits(char* p, unsigned v) {
  *p++ = static_cast<char>('0' + v / 10);
  *p++ = static_cast<char>('0' + v % 10);
  return p;
}

// YYYY-MM-DDTHH:MM:SS, or nullptr when the words are no valid stamp.
char* isoStamp(char* p, uint16_t date, uint16_t time) {
  static constexpr uint8_t DAYS[] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  unsigned year = (date >> 9) + 1980, month = date >> 5 & 15, day = date & 31;
  unsigned hours = time >> 11, minutes = time >> 5 & 63, seconds = (time & 31) * 2;
  bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  if (month < 1 || month > 12 || day < 1 || day > DAYS[month] + (month == 2 && leap ? 1u : 0u)) return nullptr;
  if (hours > 23 || minutes > 59 || seconds > 59) return nullptr;
  p = twoDigits(twoDigits(p, year / 100), year % 100);
  p = twoDigits(text(p, "-"), month);
  p = twoDigits(text(p, "-"), day);
  p = twoDigits(text(p, "T"), hours);
  p = twoDigits(text(p, ":"), minutes);
  return twoDigits(text(p, ":"), seconds);
}

char* stampWords(char* p, uint16_t date, uint16_t time) {
  return p + std::snprintf(p, 14, "0x%04x 0x%04x", date, time);
}

struct Value {
  const uint8_t* bytes = nullptr;
  size_t size = 0;
  uint16_t number = 0;
};

// The values of a data record's body. A value ends at its first NUL, which
// printable ASCII has none of: the look at each byte finds it.
size_t valuesOf(const uint8_t* body, size_t length, Value* values) {
  size_t count = 0;
  for (size_t at = 0; at + 3 <= length && body[at] != 0;) {
    size_t size = (body[at] & 0x7Fu) + 128u * (body[at + 2] & 0x07u);
    uint16_t number = static_cast<uint16_t>((body[at + 1] & 0x7Fu) + 128u * ((body[at + 2] & 0x78u) >> 3));
    if (length - at - 3 < size) unsupported("a value past the end of its record");
    values[count++] = {body + at + 3, size, number};
    at += 3 + size;
  }
  return count;
}

struct Record {
  int16_t kind;
  uint32_t ordinal, offset, id;
  uint16_t date, time;
  const uint8_t* body;
  size_t length;
};

// Every record in turn, from the first record behind the header.
template <typename Each>
bool walk(const char* path, Each each) {
  int fd = open(path, O_RDONLY);
  if (fd < 0) return false;
  Input in(fd);
  in.refill();
  if (in.left() < FILE_HEADER_RECORD_SIZE) unsupported("a file this short");
  in.advance(FILE_HEADER_RECORD_SIZE);
  uint32_t offset = FILE_HEADER_RECORD_SIZE;
  for (uint32_t ordinal = 1;; ++ordinal) {
    size_t left = in.left();
    size_t size = left < RECORD_HEADER_SIZE ? 0 : RECORD_HEADER_SIZE + fv::getU16({in.next(), left}, 6);
    if (!in.atEnd() && (size == 0 || left < size)) {
      in.refill();
      --ordinal;
      continue;
    }
    if (size == 0 && left == 0) break;
    if (size == 0 || left < size) unsupported("a record cut short");
    std::span<const uint8_t> header(in.next(), RECORD_HEADER_SIZE);
    each(Record{fv::getI16(header, 4), ordinal, offset, fv::getU32(header, 0), fv::getU16(header, 8),
                fv::getU16(header, 10), in.next() + RECORD_HEADER_SIZE, size - RECORD_HEADER_SIZE});
    in.advance(size);
    offset += static_cast<uint32_t>(size);
  }
  close(fd);
  return true;
}

// A template that could give the form some fields.
void checkTemplate(const Record& r) {
  if (r.kind == TEMPLATE && std::any_of(r.body, r.body + r.length, [](uint8_t b) { return b != 0; }))
    unsupported("a template that may give fields");
}

uint16_t databaseType(const char* path) {
  uint8_t head[FILE_HEADER_RECORD_SIZE] = {};
  int fd = open(path, O_RDONLY);
  if (fd < 0 || read(fd, head, sizeof head) != static_cast<ssize_t>(sizeof head)) unsupported("a file that cannot be read");
  close(fd);
  return fv::getU16(std::span<const uint8_t>(head), RECORD_HEADER_SIZE + 2);
}

// The columns of the export, and for each field number the column its
// value goes to.
struct Columns {
  std::vector<std::string> names;
  std::array<int32_t, FIELD_NUMBERS> ofNumber;
  size_t formColumns = 0;
};

Columns formColumns(uint16_t dbType) {
  Columns columns;
  columns.ofNumber.fill(-1);
  if (dbType != NAME_AND_ADDRESS) return columns;
  for (const FormColumn& c : ADDRESS_COLUMNS) {
    columns.ofNumber[c.number] = static_cast<int32_t>(columns.names.size());
    columns.names.emplace_back(c.name);
  }
  columns.formColumns = columns.names.size();
  return columns;
}

char* csvCell(char* p, const uint8_t* v, size_t n) {
  if (needOf(CSV_NEEDS, v, n) == Plain) return text(p, v, n);
  *p++ = '"';
  for (size_t i = 0; i < n; ++i)
    if ((*p++ = static_cast<char>(v[i])) == '"') *p++ = '"';
  *p++ = '"';
  return p;
}

const char* baseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

void exportCsv(const char* path, Output& out) {
  Columns columns = formColumns(databaseType(path));
  // The first walk: the templates, and which field numbers have no column.
  std::array<bool, FIELD_NUMBERS> stray{};
  std::vector<Value> values(0x10000 / 3);
  walk(path, [&](const Record& r) {
    checkTemplate(r);
    if (r.kind != DATA) return;
    size_t count = valuesOf(r.body, r.length, values.data());
    for (size_t i = 0; i < count; ++i) stray[values[i].number] = columns.ofNumber[values[i].number] < 0;
  });
  for (size_t n = 0; n < FIELD_NUMBERS; ++n) {
    if (!stray[n]) continue;
    columns.ofNumber[n] = static_cast<int32_t>(columns.names.size());
    columns.names.push_back("field " + std::to_string(n));
  }
  std::string header = "file,ordinal,offset,id,kind,stamp,stamp_words";
  for (const std::string& name : columns.names) {
    char cell[2 * 64 + 2];
    header += ',';
    header.append(cell, csvCell(cell, reinterpret_cast<const uint8_t*>(name.data()), name.size()));
  }
  header += "\r\n";
  out.done(text(out.room(header.size()), header.data(), header.size()));
  const char* file = baseName(path);
  std::vector<Value> cells(columns.names.size());
  walk(path, [&](const Record& r) {
    if (r.kind != DATA) return;
    size_t count = valuesOf(r.body, r.length, values.data());
    for (size_t i = 0; i < count; ++i) {
      Value& cell = cells[static_cast<size_t>(columns.ofNumber[values[i].number])];
      if (cell.bytes != nullptr) unsupported("a field number twice in a record");
      cell = values[i];
    }
    char* p = text(out.room(r.length * 2 + ROOM_PER_VALUE * (cells.size() + 8)), file);
    p = decimal(text(p, ","), r.ordinal);
    p = decimal(text(p, ","), r.offset);
    p = text(decimal(text(p, ","), r.id), ",data,");
    char* stamp = isoStamp(p, r.date, r.time);
    p = stamp ? text(stamp, ",") : stampWords(text(p, ","), r.date, r.time);
    for (Value& cell : cells) {
      p = csvCell(text(p, ","), cell.bytes, cell.size);
      cell = {};
    }
    out.done(text(p, "\r\n"));
  });
}

char* jsonString(char* p, const uint8_t* v, size_t n) {
  *p++ = '"';
  if (needOf(JSON_NEEDS, v, n) == Plain) {
    p = text(p, v, n);
  } else {
    for (size_t i = 0; i < n; ++i) {
      if (JSON_NEEDS[v[i]] == Special) *p++ = '\\';
      *p++ = static_cast<char>(v[i]);
    }
  }
  *p++ = '"';
  return p;
}

void exportJsonLines(const char* path, Output& out) {
  Columns columns = formColumns(databaseType(path));
  std::vector<std::string> keys;
  for (const std::string& name : columns.names) keys.push_back("\"" + name + "\":");
  std::string opening = "{\"file\":\"" + std::string(baseName(path)) + "\",\"ordinal\":";
  std::vector<Value> values(0x10000 / 3), cells(columns.names.size()), unmatched;
  unmatched.reserve(values.size());
  walk(path, checkTemplate);
  walk(path, [&](const Record& r) {
    if (r.kind != DATA) return;
    size_t count = valuesOf(r.body, r.length, values.data());
    for (size_t i = 0; i < count; ++i) {
      int32_t column = columns.ofNumber[values[i].number];
      if (column < 0) {
        unmatched.push_back(values[i]);
        continue;
      }
      if (cells[static_cast<size_t>(column)].bytes != nullptr) unsupported("a field number twice in a record");
      cells[static_cast<size_t>(column)] = values[i];
    }
    char* p = decimal(text(out.room(r.length * 2 + ROOM_PER_VALUE * (count + 8)), opening.data(), opening.size()),
                      r.ordinal);
    p = decimal(text(p, ",\"offset\":"), r.offset);
    p = text(decimal(text(p, ",\"id\":"), r.id), ",\"kind\":\"data\",\"stamp\":");
    char* stamp = isoStamp(p + 1, r.date, r.time);
    if (stamp) {
      *p = '"';
      p = text(stamp, "\"");
    } else {
      p = text(stampWords(text(p, "null,\"stamp_words\":\""), r.date, r.time), "\"");
    }
    p = text(p, ",\"fields\":{");
    bool first = true;
    for (size_t c = 0; c < cells.size(); ++c) {
      if (cells[c].bytes == nullptr) continue;
      if (!first) *p++ = ',';
      first = false;
      p = jsonString(text(p, keys[c].data(), keys[c].size()), cells[c].bytes, cells[c].size);
      cells[c] = {};
    }
    *p++ = '}';
    if (!unmatched.empty()) {
      p = text(p, ",\"unmatched\":[");
      for (size_t i = 0; i < unmatched.size(); ++i) {
        p = decimal(text(p, i == 0 ? "{\"field\":" : ",{\"field\":"), unmatched[i].number);
        p = text(jsonString(text(p, ",\"value\":"), unmatched[i].bytes, unmatched[i].size), "}");
      }
      *p++ = ']';
      unmatched.clear();
    }
    out.done(text(p, "}\n"));
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 1;
  Output out;
  if (std::strcmp(argv[1], "csv") == 0) exportCsv(argv[2], out);
  else if (std::strcmp(argv[1], "jsonl") == 0) exportJsonLines(argv[2], out);
  else return 1;
  return 0;
}
