#include "export/export_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "common/format/builtin_templates.h"
#include "common/format/record_cursor.h"
#include "common/format/record_scan.h"
#include "common/format/template_def.h"
#include "export/iso_stamp.h"
#include "export/pending_compaction.h"
#include "export/record_text.h"

namespace fv {
namespace {

// CSV and the workbook give each value that no field takes a column of
// its own; the JSON formats list them.
// Where a value goes that no field of the form takes.
std::string_view strayPlace(OutputFormat format) {
  switch (format) {
    case OutputFormat::Csv:
    case OutputFormat::Xlsx: return "the \"field N\" columns";
    case OutputFormat::Vcard: return "the card's NOTE";
    default: return "\"unmatched\"";
  }
}

bool hasStrayColumns(OutputFormat format) {
  return format == OutputFormat::Csv || format == OutputFormat::Xlsx;
}

// The one body buffer: a record declares at most 65,535 bytes.
constexpr size_t BODY_MAX = 0xFFFF;

struct Walk {
  Platform& sys;
  File& file;
  const ExportOptions& options;
  const MatchInfo& match;
  Messages& messages;
  int64_t length = 0;
  FileHeader fileHeader;
  std::vector<uint8_t> body;
  // CSV: the field numbers of the data records, counted on the first pass.
  FieldNumberTally* tally = nullptr;
};

// The body of the record at the cursor, from memory or read into the
// walk's own buffer; as much of it as the file holds when the end cuts it
// short. None when the file failed.
std::optional<std::span<const uint8_t>> bodyOf(Walk& w, RecordCursor& cursor) {
  if (cursor.bodyInMemory()) return cursor.body();
  int32_t got = cursor.readBody(w.body.data());
  if (got < 0) return std::nullopt;
  return std::span<const uint8_t>(w.body.data(), static_cast<size_t>(got));
}

// A block for a built-in definition, to compare a file's template with.
class VectorAllocator final : public BlockAllocator {
 public:
  uint8_t* allocateZeroed(uint16_t n) override {
    block.assign(n, 0);
    return block.data();
  }

  std::vector<uint8_t> block;
};

struct BuiltinDefinition {
  const BuiltinTemplate* builtin;
  std::vector<uint8_t> bytes;
};

// The built-in definitions as the converter writes them, made once: a file
// may hold thousands of templates.
const std::array<BuiltinDefinition, 2>& builtinDefinitions() {
  static const std::array<BuiltinDefinition, 2> made = [] {
    std::array<BuiltinDefinition, 2> definitions{{{&addressTemplate, {}}, {&messagesTemplate, {}}}};
    for (BuiltinDefinition& d : definitions) {
      VectorAllocator allocator;
      std::span<uint8_t> bytes = buildTemplateDef(d.builtin->layout, d.builtin->window, allocator);
      d.bytes.assign(bytes.begin(), bytes.end());
    }
    return definitions;
  }();
  return made;
}

// The built-in form whose definition the body is, byte for byte: the
// converter wrote it, and the program still has the help texts that the
// file leaves out.
const BuiltinTemplate* builtinWritten(std::span<const uint8_t> body) {
  for (const BuiltinDefinition& d : builtinDefinitions())
    if (std::equal(d.bytes.begin(), d.bytes.end(), body.begin(), body.end())) return d.builtin;
  return nullptr;
}

// The form a Template record's body defines, when it parses and has a
// field that holds data; damaged set when it does not parse.
std::optional<Form> formOfTemplate(Walk& w, std::span<const uint8_t> body, bool& damaged) {
  damaged = false;
  if (const BuiltinTemplate* builtin = builtinWritten(body)) return formFromLayout(builtin->layout);
  ParsedTemplate parsed;
  ParseResult result = parseTemplateDef(w.sys, body, parsed);
  std::optional<Form> form;
  if (result == ParseResult::Parsed) form = formFromParsed(parsed);
  releaseTemplateDef(w.sys, parsed);
  damaged = result == ParseResult::Corrupted;
  if (!form) return std::nullopt;
  for (const FormField& f : form->fields)
    if (f.holdsData()) return form;
  return std::nullopt;
}

// What the first pass finds of the forms, each template read where the
// pass meets it: the last one that gives columns (the converter appends
// its template at the end, so the last one counts), and the damaged ones
// behind it.
struct FormSearch {
  std::optional<Form> form;
  std::vector<uint32_t> damagedBehind;

  void take(Walk& w, std::span<const uint8_t> body, uint32_t offset) {
    bool damaged = false;
    std::optional<Form> found = formOfTemplate(w, body, damaged);
    if (damaged) damagedBehind.push_back(offset);
    if (!found) return;
    form = std::move(found);
    damagedBehind.clear();
  }
};

// The sure templates the scan finds, also behind damage.
FormSearch scanForForms(Walk& w) {
  FormSearch search;
  RecordScanner scanner(w.file, w.length, w.fileHeader.dbType());
  for (ScanStep step; (step = scanner.next()) != ScanStep::End && step != ScanStep::ReadFailed;) {
    const ScannedRecord& r = scanner.record();
    if (step != ScanStep::Record) continue;
    if (r.sure && !r.repaired() && r.header.kind == Template) search.take(w, r.body, r.position);
    if (r.header.kind == Base && w.tally != nullptr) w.tally->add(r.body);
  }
  return search;
}

// The first pass: the templates, and for CSV the field numbers of the data
// records. A salvage of a stream that does not end cleanly looks for them
// behind the damage too.
FormSearch walkForForms(Walk& w) {
  FormSearch search;
  RecordCursor cursor(w.file, w.length);
  StreamStep step = StreamStep::Record;
  while ((step = cursor.next()) == StreamStep::Record) {
    int16_t kind = cursor.header().kind;
    if (kind != Template && (kind != Base || w.tally == nullptr)) continue;
    // A data record that cannot be read here fails again in the export,
    // which says so.
    std::optional<std::span<const uint8_t>> body = bodyOf(w, cursor);
    if (body && kind == Base) w.tally->add(*body);
    if (body && kind == Template) search.take(w, *body, cursor.position());
    if (!body && kind == Template)
      w.messages.damage(w.match.name, cursor.position(),
                        "reading the template failed: " + w.sys.errorText(w.file.lastError()));
  }
  if (!w.options.salvage || step == StreamStep::End) return search;
  if (w.tally != nullptr) *w.tally = FieldNumberTally();
  return scanForForms(w);
}

// The last template of the file that gives columns, or the built-in form
// of an old type that was never converted.
Form findForm(Walk& w) {
  FormSearch search = walkForForms(w);
  for (auto at = search.damagedBehind.rbegin(); at != search.damagedBehind.rend(); ++at)
    w.messages.damage(w.match.name, *at, "the template is damaged; an earlier one is looked for");
  if (search.form) return *search.form;
  switch (w.fileHeader.dbType()) {
    case NameAndAddress: return formFromLayout(addressTemplate.layout);
    case PhoneMessage: return formFromLayout(messagesTemplate.layout);
    default:
      w.messages.warn(w.match.name, hasStrayColumns(w.options.format)
                                        ? "no template with fields; every value goes to a "
                                          "\"field N\" column"
                                        : "no template with fields; every value goes to "
                                          "\"unmatched\"");
      return {};
  }
}

std::span<const uint8_t> upToNul(std::span<const uint8_t> text) {
  const void* nul = std::memchr(text.data(), 0, text.size());
  return nul == nullptr ? text : text.first(static_cast<size_t>(static_cast<const uint8_t*>(nul) - text.data()));
}

bool included(const IncludedRecords& include, int16_t kind) {
  switch (kind) {
    case Base: return true;
    case Key: return include.keys;
    case Free: return include.free;
    default: return include.other;
  }
}

struct Counts {
  long exported = 0;
  long unmatched = 0;
  long badStamps = 0;
  // Of a salvage.
  long walked = 0;
  long scanned = 0;
  long doubtfulLeftOut = 0;
  long unclaimed = 0;
};

// Fills in the contents of a data record, or the body of any other.
void describeBody(Walk& w, const ExportedFile& out, FieldBinder& binder,
                  ExportedRecord& r, std::span<const uint8_t> body, BoundRecord& bound,
                  Counts& counts) {
  r.layout = out.layout;
  r.body = body;
  if (r.kind == Key && w.fileHeader.dbType() == Calendar) r.calendarKey = decodeCalendarKey(body);
  if (r.kind != Base) return;
  if (out.layout == BodyLayout::Text) r.body = upToNul(body);
  if (out.layout != BodyLayout::FieldValues) return;
  binder.bind(body, bound);
  r.fields = &bound;
  counts.unmatched += static_cast<long>(bound.unmatched.size());
  if (bound.damaged)
    w.messages.damage(w.match.name, r.offset, "a field value runs past the end of its record");
}

ExportedRecord recordAt(const RecordHeader& h, uint32_t position, uint32_t ordinal) {
  ExportedRecord r;
  r.ordinal = ordinal;
  r.offset = position;
  r.id = h.id;
  r.kind = h.kind;
  r.date = h.date;
  r.time = h.time;
  r.stamp = isoStamp(h.date, h.time);
  return r;
}

// The stream's end, when it is not a clean one, said with its offset.
void sayEnd(Walk& w, const RecordCursor& cursor, StreamStep step) {
  switch (step) {
    case StreamStep::PartialHeader:
      w.messages.damage(w.match.name, cursor.position(),
                        counted(static_cast<size_t>(cursor.partialBytes()), "byte") +
                            " of a record header at the end of the file; not exported");
      return;
    case StreamStep::SeekFailed:
    case StreamStep::ReadFailed:
      w.messages.damage(w.match.name, cursor.position(),
                        std::string(step == StreamStep::SeekFailed ? "seek" : "read") +
                            " failed: " + w.sys.errorText(w.file.lastError()) +
                            "; the rest of the file is not exported");
      return;
    default: return;
  }
}

// Every record in turn; false when the output is gone or a stop came.
bool exportRecords(Walk& w, const ExportedFile& out, RecordWriter& writer, Counts& counts) {
  FieldBinder binder(*out.form, out.columns);
  RecordCursor cursor(w.file, w.length);
  BoundRecord bound;
  for (uint32_t ordinal = 1;; ++ordinal) {
    if (w.sys.stopRequested() != 0) return false;
    StreamStep step = cursor.next();
    if (step != StreamStep::Record && step != StreamStep::BodyCutShort) {
      sayEnd(w, cursor, step);
      return true;
    }
    ExportedRecord r = recordAt(cursor.header(), cursor.position(), ordinal);
    r.damaged = step == StreamStep::BodyCutShort;
    if (r.damaged)
      w.messages.damage(w.match.name, r.offset, "the record is cut short by the end of the file");
    bool wanted = r.damaged ? w.options.include.damaged : included(w.options.include, r.kind);
    if (!wanted) continue;
    std::optional<std::span<const uint8_t>> body = bodyOf(w, cursor);
    if (!body) {
      w.messages.damage(w.match.name, r.offset,
                        "reading its body failed: " + w.sys.errorText(w.file.lastError()) +
                            "; the rest of the file is not exported");
      return true;
    }
    describeBody(w, out, binder, r, *body, bound, counts);
    if (!r.stamp) ++counts.badStamps;
    ++counts.exported;
    if (!writer.record(r)) return false;
  }
}

// Bytes no record claims: said, and with -i gaps written out.
bool exportGap(Walk& w, RecordWriter& writer, const ScannedGap& gap, Counts& counts) {
  counts.unclaimed += gap.length;
  w.messages.damage(w.match.name, gap.position,
                    std::to_string(gap.length) + (gap.length == 1 ? " byte" : " bytes") +
                        " that no record claims; the scan goes on at " +
                        std::to_string(gap.position + gap.length));
  if (!w.options.include.gaps) return true;
  std::vector<uint8_t> bytes(gap.length);
  if (!readAt(w.file, gap.position, bytes.data(), gap.length)) return true;
  return writer.gap({gap.position, bytes});
}

ExportedRecord salvagedRecord(Walk& w, const ScannedRecord& s, uint32_t ordinal, Counts& counts) {
  ExportedRecord r = recordAt(s.header, s.position, ordinal);
  r.salvage = ExportedRecord::Salvage{s.found, !s.sure, s.header.length, s.length};
  if (s.repaired())
    w.messages.damage(w.match.name, s.position,
                      "its length runs into the records behind it; cut back from " +
                          std::to_string(s.header.length) + " to " + std::to_string(s.length) +
                          " bytes");
  ++(s.found == FoundBy::Walk ? counts.walked : counts.scanned);
  return r;
}

// Every record the walk and the scan find; false when the output is gone
// or a stop came.
bool salvageRecords(Walk& w, const ExportedFile& out, RecordWriter& writer, Counts& counts) {
  FieldBinder binder(*out.form, out.columns);
  RecordScanner scanner(w.file, w.length, w.fileHeader.dbType());
  BoundRecord bound;
  for (uint32_t ordinal = 1;;) {
    if (w.sys.stopRequested() != 0) return false;
    switch (scanner.next()) {
      case ScanStep::End: return true;
      case ScanStep::ReadFailed:
        w.messages.damage(w.match.name, 0,
                          "read failed: " + w.sys.errorText(w.file.lastError()) +
                              "; the rest of the file is not exported");
        return true;
      case ScanStep::Gap:
        if (!exportGap(w, writer, scanner.gap(), counts)) return false;
        continue;
      case ScanStep::Record: break;
    }
    const ScannedRecord& s = scanner.record();
    ExportedRecord r = salvagedRecord(w, s, ordinal++, counts);
    if (!s.sure && !w.options.include.doubtful) {
      ++counts.doubtfulLeftOut;
      continue;
    }
    if (!included(w.options.include, r.kind)) continue;
    describeBody(w, out, binder, r, s.body, bound, counts);
    if (!r.stamp) ++counts.badStamps;
    ++counts.exported;
    if (!writer.record(r)) return false;
  }
}

// The first pass of a writer that must see a file whole before it writes:
// the records the export will give it, and no word of what they hold,
// which the export says. False when a stop came.
bool takeFirstPass(Walk& w, const ExportedFile& out, RecordWriter& first) {
  Messages quiet([](std::string_view) {});
  Walk silent{w.sys, w.file, w.options, w.match, quiet, w.length, w.fileHeader,
              std::vector<uint8_t>(BODY_MAX), nullptr};
  std::string unused;
  first.beginFile(out, unused);
  Counts ignored;
  bool whole = w.options.salvage ? salvageRecords(silent, out, first, ignored)
                                 : exportRecords(silent, out, first, ignored);
  first.finish();
  return whole;
}

void saySalvage(Walk& w, const Counts& c) {
  w.messages.say(w.match.name, "salvage: " + std::to_string(c.walked) + " records walked, " +
                                   std::to_string(c.scanned) + " found by the scan, " +
                                   std::to_string(c.doubtfulLeftOut) + " doubtful left out, " +
                                   std::to_string(c.unclaimed) + " bytes not claimed");
}

void sayCounts(Walk& w, const Counts& c) {
  bool one = c.unmatched == 1;
  std::string_view where = strayPlace(w.options.format);
  if (c.unmatched > 0)
    w.messages.warn(w.match.name, counted(c.unmatched, "value") +
                                      (one ? " has no field of the form; it is under "
                                           : " have no field of the form; they are under ") +
                                      std::string(where));
  one = c.badStamps == 1;
  if (c.badStamps > 0)
    w.messages.warn(w.match.name, counted(c.badStamps, "record") +
                                      (one ? " has no valid date and time; its stamp is null"
                                           : " have no valid date and time; their stamps are null"));
  // The iCalendar writer counts what a calendar program will show, its
  // events and to-dos, in a line of its own.
  if (w.options.summaries && w.options.format != OutputFormat::Ics)
    w.messages.say(w.match.name, counted(c.exported, "record") + " exported");
}

bool openDatabase(Walk& w) {
  FileExtent extent = findExtent(w.file);
  if (extent.tooLarge) {
    w.messages.fail(w.match.name, "too large for a Folvex file");
    return false;
  }
  RecordHeader header;
  if (extent.length < 0 || w.file.seek(0, SeekOrigin::Start) != 0 ||
      !readFileHeader(w.file, header, w.fileHeader)) {
    w.messages.fail(w.match.name, "not a Folvex database file");
    return false;
  }
  w.length = extent.length;
  return true;
}

OwnColumn contentsColumn(BodyLayout layout) {
  switch (layout) {
    case BodyLayout::FieldValues: return OwnUnmatched;
    case BodyLayout::Text: return OwnText;
    case BodyLayout::Raw: break;
  }
  return OwnHex;
}

// The own columns a file's records have: those of every record, "found"
// when salvaging, and the one that holds what no column of the form does.
unsigned ownColumnsOf(const ExportedFile& out) {
  unsigned has = ownBit(contentsColumn(out.layout)) | (out.salvaged ? ownBit(OwnFound) : 0u);
  for (unsigned c = OwnFile; c <= OwnStampWords; ++c) has |= ownBit(static_cast<OwnColumn>(c));
  return has;
}

std::optional<OwnColumn> ownColumnNamed(std::string_view name, unsigned has) {
  for (unsigned c = 0; c < std::size(OWN_COLUMNS); ++c) {
    auto own = static_cast<OwnColumn>(c);
    if (OWN_COLUMNS[c] == name && (has & ownBit(own)) != 0) return own;
  }
  return std::nullopt;
}

// By id, or by the name as the header shows it: decoded, and cleaned as
// the names are, so that what the user copies from the header matches.
std::optional<size_t> formColumn(const ExportedFile& out, const ColumnChoice& choice,
                                 CodePage page) {
  std::string name = cleanName(choice.name);
  for (size_t i = 0; i < out.columns.size(); ++i) {
    const Column& column = out.columns[i];
    bool byId = choice.name.empty() && out.form->fields[column.field].id == choice.id;
    if (byId || (!choice.name.empty() && decodeText(page, bytesOf(column.name)) == name)) return i;
  }
  return std::nullopt;
}

std::string noColumn(const ExportedFile& out, const ColumnChoice& choice, CodePage page) {
  std::string error = "no column " + (choice.name.empty() ? "id:" + std::to_string(choice.id)
                                                          : "\"" + choice.name + "\"");
  // A file without a form (free-form text, a calendar) has only the
  // record's own columns to choose from.
  if (out.columns.empty()) return error + "; this file has no form, so it has no columns to choose";
  error += "; the columns are:";
  for (const Column& c : out.columns) error += " \"" + decodeText(page, bytesOf(c.name)) + "\"";
  return error;
}

}  // namespace

bool chooseColumns(ExportedFile& out, const ExportOptions& options, std::string& error) {
  unsigned has = ownColumnsOf(out);
  out.own = options.meta ? has : ownBit(contentsColumn(out.layout));
  out.chosen.clear();
  if (options.columns.empty()) {
    for (size_t i = 0; i < out.columns.size(); ++i) out.chosen.push_back(i);
    return true;
  }
  unsigned named = 0;
  for (const ColumnChoice& choice : options.columns) {
    if (std::optional<OwnColumn> own = ownColumnNamed(choice.name, has)) {
      named |= ownBit(*own);
      continue;
    }
    std::optional<size_t> found = formColumn(out, choice, options.encoding);
    if (!found) {
      error = noColumn(out, choice, options.encoding);
      return false;
    }
    out.chosen.push_back(*found);
  }
  if (named != 0) out.own = named;
  return true;
}

bool exportFile(Platform& sys, const ExportOptions& options, const MatchInfo& match,
                RecordWriter& writer, Messages& messages) {
  ReadableDatabase db;
  if (!openReadable(sys, match, messages, db)) return false;
  Walk w{sys, *db.source, options, match, messages, 0, {}, std::vector<uint8_t>(BODY_MAX)};
  if (!openDatabase(w)) return false;
  ExportedFile out;
  out.name = utf8FileName(options.encoding, match.name);
  out.databaseName = w.fileHeader.name();
  out.dbType = w.fileHeader.dbType();
  out.layout = dataBodyLayout(out.dbType);
  out.salvaged = options.salvage;
  FieldNumberTally tally;
  bool strays = out.layout == BodyLayout::FieldValues && hasStrayColumns(options.format) &&
                !options.listFields;
  if (strays) w.tally = &tally;
  Form form = out.layout == BodyLayout::FieldValues ? findForm(w) : Form{};
  out.form = &form;
  out.columns = nameColumns(form);
  if (strays) out.strays = tally.strays(form, out.columns);
  std::string reason;
  if (!chooseColumns(out, options, reason) ||
      !writer.beginFile(out, reason)) {
    messages.fail(match.name, reason);
    return false;
  }
  if (options.listFields || options.showMap) return true;
  RecordWriter* first = writer.firstPass();
  if (first != nullptr && !takeFirstPass(w, out, *first)) return false;
  Counts counts;
  bool finished = options.salvage ? salvageRecords(w, out, writer, counts)
                                  : exportRecords(w, out, writer, counts);
  if (finished && options.salvage && options.summaries) saySalvage(w, counts);
  if (finished) sayCounts(w, counts);
  return finished;
}

}  // namespace fv
