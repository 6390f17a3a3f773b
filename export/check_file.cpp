/*
 * Checks one database by scanning it record by record and turns gaps, repaired lengths and
 * doubtful records into findings, written as text lines or JSON objects. checkFile looks for a
 * journal, opens the file, checks its header, scans it and sums up. A single Check carries the
 * counters through the helpers, and report is where each finding is counted and sent out. Findings
 * do not make checkFile return false; a file that cannot be opened, recognised or read does.
 */
#include "export/check_file.h"

#include <memory>

#include "common/format/compaction_journal.h"
#include "common/format/record_cursor.h"
#include "common/format/record_scan.h"
#include "common/format/template_def.h"
#include "common/platform/wildcard.h"
#include "export/json_writer.h"
#include "export/pending_compaction.h"

namespace fv {
namespace {

struct Check {
  Platform& sys;
  const MatchInfo& match;
  FindingWriter& out;
  // Set once the file header has been read; the scanner and the text for a bad key depend on it.
  DbType dbType{};
  long records = 0;
  long doubtful = 0;
  // Counts bytes, where the fields around it count records or findings.
  long unclaimed = 0;
  long findings = 0;
  long scanned = 0;
  // Holds a position only when scanned is above 0.
  uint32_t firstScanned = 0;
  // Stays false when the findings are warnings only.
  bool damaged = false;
};

void report(Check& c, Finding f) {
  ++c.findings;
  c.damaged = c.damaged || f.damage;
  c.out.finding(c.match.name, f);
}

std::string bytesText(uint32_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

// A gap that is one record whose header holds says what its body lacks.
Finding gapFinding(const Check& c, const ScannedGap& gap, int64_t length) {
  std::string at = "; records go on at " + std::to_string(gap.position + gap.length);
  // Tested before the record kind, because a gap that reaches the end of the file has no record
  // behind it for the "records go on" text to name.
  if (gap.position + gap.length == length)
    return {gap.position, "end", true, "the last " + bytesText(gap.length) + " are no whole record"};
  // Must come before the switch, which reads the header of the gap's record.
  if (!gap.record)
    return {gap.position, "damage", true, bytesText(gap.length) + " that no record claims" + at};
  switch (gap.record->kind) {
    case Base: return {gap.position, "fields", true, "the field values of a data record do not parse" + at};
    case Key:
      return c.dbType == Calendar
                 ? Finding{gap.position, "calendar-key", true, "a calendar key does not decode" + at}
                 : Finding{gap.position, "key", true, "a key holds characters no key has" + at};
    case Template: return {gap.position, "template", true, "a template is damaged" + at};
    default: return {gap.position, "damage", true, bytesText(gap.length) + " that no record claims" + at};
  }
}

void checkTemplate(Check& c, const ScannedRecord& r) {
  ParsedTemplate parsed;
  ParseResult result = parseTemplateDef(c.sys, r.body, parsed);
  // Released before the result is looked at, so that both outcomes give back what the parser took.
  // Results other than Corrupted raise no finding.
  releaseTemplateDef(c.sys, parsed);
  if (result == ParseResult::Corrupted)
    report(c, {r.position, "template", true, "the template does not parse"});
}

void checkRecord(Check& c, const ScannedRecord& r) {
  ++c.records;
  // The count rises only for records found by scanning, and the first of them leaves its position
  // for the "unreached" finding in checkFile.
  if (r.found == FoundBy::Scan && c.scanned++ == 0) c.firstScanned = r.position;
  // With a header length of 900 and the next record 300 bytes into the body, the finding names
  // both numbers.
  if (r.repaired())
    report(c, {r.position, "repair", true,
               "its length (" + std::to_string(r.header.length) +
                   ") runs into the records behind it, which begin " + std::to_string(r.length) +
                   " bytes into its body"});
  // A warning: it adds to the findings but does not mark the file as damaged.
  if (!r.sure) {
    ++c.doubtful;
    report(c, {r.position, "doubtful", false, "a record that stands alone between damage"});
  }
  // A repaired template already has its finding, so its body is not parsed for a second one.
  if (r.header.kind == Template && !r.repaired()) checkTemplate(c, r);
}

// False when a read failed.
bool scan(Check& c, File& file, int64_t length) {
  RecordScanner scanner(file, length, c.dbType);
  for (;;) {
    switch (scanner.next()) {
      case ScanStep::End: return true;
      case ScanStep::ReadFailed: return false;
      case ScanStep::Gap:
        // The whole gap counts, even when it is a record whose header holds and only the body is
        // bad.
        c.unclaimed += scanner.gap().length;
        report(c, gapFinding(c, scanner.gap(), length));
        break;
      case ScanStep::Record: checkRecord(c, scanner.record()); break;
    }
  }
}

// The finding concerns the file as a whole, hence offset 0. It counts as damage, yet the check
// goes on.
void reportJournal(Check& c) {
  std::string journal = journalPathFor(c.match.path);
  if (c.sys.pathKind(journal) == PathKind::Missing) return;
  report(c, {0, "journal", true,
             "an unfinished compaction: its journal " + std::string(patternName(journal)) +
                 " stands beside it; run fvsweep on it to finish the compaction"});
}

}  // namespace

void FindingWriter::finding(std::string_view file, const Finding& f) {
  // Quiet drops the output only; report has already counted the finding and noted the damage.
  if (quiet_) return;
  if (!json_) {
    sink_.write(file);
    sink_.write(": offset " + std::to_string(f.offset) + ": ");
    sink_.write(f.code);
    sink_.write(": " + f.detail + "\n");
    return;
  }
  JsonWriter json(sink_);
  json.beginObject();
  json.key("file");
  json.string(file);
  json.key("offset");
  json.number(f.offset);
  json.key("code");
  json.string(f.code);
  json.key("severity");
  json.string(f.damage ? "damage" : "warning");
  json.key("detail");
  json.string(f.detail);
  json.endObject();
  sink_.write('\n');
}

void FindingWriter::summary(std::string_view file, long records, long doubtful, long unclaimed,
                            long findings) {
  // Text output gets no summary here; checkFile sends that one through messages.
  if (quiet_ || !json_) return;
  JsonWriter json(sink_);
  json.beginObject();
  json.key("file");
  json.string(file);
  json.key("summary");
  json.beginObject();
  json.key("records");
  json.number(static_cast<uint64_t>(records));
  json.key("doubtful");
  json.number(static_cast<uint64_t>(doubtful));
  json.key("unclaimed_bytes");
  json.number(static_cast<uint64_t>(unclaimed));
  json.key("findings");
  json.number(static_cast<uint64_t>(findings));
  json.endObject();
  json.endObject();
  sink_.write('\n');
}

bool checkFile(Platform& sys, const MatchInfo& match, FindingWriter& out, Messages& messages) {
  Check c{sys, match, out};
  // Comes before the open, so that a leftover journal is reported even when the database cannot be
  // opened.
  reportJournal(c);
  ReadableDatabase db;
  if (!openReadable(sys, match, messages, db)) return false;
  File* source = db.source;
  FileExtent extent = findExtent(*source);
  RecordHeader header;
  FileHeader fileHeader;
  // readFileHeader reads from the current position, so the seek has to come before it. A failure
  // of any of the three steps ends in one message, whose text depends on tooLarge alone.
  if (extent.length < 0 || source->seek(0, SeekOrigin::Start) != 0 ||
      !readFileHeader(*source, header, fileHeader)) {
    messages.fail(match.name, extent.tooLarge ? "too large for a Folvex file"
                                              : "not a Folvex database file");
    return false;
  }
  c.dbType = fileHeader.dbType();
  // Findings made before a failed read have already gone out, but no summary follows and
  // markDamaged is not called.
  if (!scan(c, *source, extent.length)) {
    messages.fail(match.name, "read failed: " + sys.errorText(source->lastError()));
    return false;
  }
  // One finding stands for all scanned records. It waits until the scan is over, when the count is
  // final, and precedes the summary so that the total includes it.
  if (c.scanned > 0)
    report(c, {c.firstScanned, "unreached", true,
               std::to_string(c.scanned) + " records behind damage that a walk by the lengths "
                                           "does not reach; fvexport --salvage finds them"});
  out.summary(match.name, c.records, c.doubtful, c.unclaimed, c.findings);
  if (c.damaged) messages.markDamaged();
  if (out.summaries())
    messages.say(match.name, std::to_string(c.records) + (c.records == 1 ? " record" : " records") +
                                 " checked, " + std::to_string(c.findings) +
                                 (c.findings == 1 ? " finding" : " findings"));
  return true;
}

}  // namespace fv
