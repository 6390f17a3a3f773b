/*
 * Runs fvexport from its command line to its exit status. runExport parses the words, finds the
 * files, refuses an output that is also an input, then checks the files or exports them to a file
 * or standard output. Both exports go through exportAll, where one writer takes the files in turn.
 * Failures go to Messages on the way; settleOutput joins its status with the sink's, and only then
 * may a file be put in place.
 */
#include "export/export_command.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/platform/find_match.h"
#include "export/check_file.h"
#include "export/command_line.h"
#include "export/contact_map.h"
#include "export/csv_record_writer.h"
#include "export/export_file.h"
#include "export/field_list_writer.h"
#include "export/icalendar_writer.h"
#include "export/json_record_writer.h"
#include "export/messages.h"
#include "export/output_file.h"
#include "export/output_sink.h"
#include "export/vcard_writer.h"
#include "export/xlsx_record_writer.h"

namespace fv {
namespace {

constexpr uint8_t NORMAL_FILES = 0;
constexpr std::string_view DEFAULT_EXTENSION = ".FVD";

std::unique_ptr<RecordWriter> writerFor(const ExportOptions& o, OutputSink& sink, Messages& messages,
                                        std::optional<std::vector<MapLine>> map, ZoneClock* zone) {
  // Listing the fields goes before any format. JSON Lines changes the listing only when the
  // command line gave it, not when the option merely holds that value.
  if (o.listFields)
    return std::make_unique<FieldListWriter>(sink, o.encoding,
                                             o.formatGiven && o.format == OutputFormat::JsonLines);
  switch (o.format) {
    case OutputFormat::Csv:
      return std::make_unique<CsvRecordWriter>(
          sink, CsvStyle{o.delimiter, o.byteOrderMark, o.quoteAll, o.formulaGuard}, o.encoding,
          o.header);
    case OutputFormat::JsonArray:
      return std::make_unique<JsonRecordWriter>(sink, JsonLayout::Array, o.encoding);
    case OutputFormat::Vcard:
      return std::make_unique<VcardWriter>(sink, o.encoding, o.vcardVersion, std::move(map),
                                           o.showMap);
    case OutputFormat::Ics:
      return std::make_unique<IcalendarWriter>(
          sink, o.encoding, CalendarStyle{o.slotMinutes, o.todosAsEvents, o.summaries, zone}, messages);
    case OutputFormat::Xlsx:
      return std::make_unique<XlsxRecordWriter>(sink, o.encoding, messages);
    case OutputFormat::JsonLines: break;
  }
  return std::make_unique<JsonRecordWriter>(sink, JsonLayout::Lines, o.encoding);
}

// What a name that matched no file names instead, said as the name was given.
void sayUnmatched(Platform& sys, const std::string& name, Messages& messages) {
  switch (sys.pathKind(name)) {
    case PathKind::Folder: messages.fail(name, "is a directory"); return;
    case PathKind::Other: messages.fail(name, "is not a regular file"); return;
    case PathKind::Missing:
    // A regular file can end here as well: for the name DATA the search was for DATA.FVD, while
    // DATA itself exists.
    case PathKind::Regular: messages.fail(name, "no such file"); return;
  }
}

// Every file the names and patterns match, in order. A name without a '.'
// gets .FVD, as fvsweep gives it.
std::vector<MatchInfo> matchFiles(Platform& sys, const ExportOptions& o, Messages& messages) {
  std::vector<MatchInfo> files;
  for (const std::string& name : o.files) {
    std::string pattern = name;
    if (pattern.find('.') == std::string::npos) pattern += DEFAULT_EXTENSION;
    // Measured with the extension on: with a limit of 80 bytes, a name of 77 grows to 81 and is
    // refused. The other names still go on.
    if (pattern.size() > sys.pathLengthMax()) {
      messages.fail(name, "the name is longer than this system takes (" +
                              std::to_string(sys.pathLengthMax()) + " bytes)");
      continue;
    }
    MatchInfo match;
    // The count before tells whether this name added a file. A file that two patterns match is
    // listed twice.
    size_t before = files.size();
    while (findNextMatch(sys, pattern, NORMAL_FILES, match) == 1) files.push_back(match);
    if (files.size() == before) sayUnmatched(sys, name, messages);
  }
  return files;
}

// The output may never be one of the inputs: putting it in place would
// replace the database.
bool outputIsAnInput(Platform& sys, const std::string& output, const std::vector<MatchInfo>& files) {
  // Two spellings can lead to one file, through a link for instance, so the system is asked when
  // the paths differ.
  for (const MatchInfo& f : files)
    if (isSamePath(f.path, output) || sys.sameFile(f.path, output)) return true;
  return false;
}

// Goes straight to the platform, since a bad command line ends the run before a Messages exists.
int usageError(Platform& sys, const std::string& error) {
  sys.writeErr("fvexport: " + error + "\nTry 'fvexport --help' for more information.\n");
  return EXIT_FAILED;
}

std::unique_ptr<ZoneClock> openZone(Platform& sys, const std::string& name, Messages& messages) {
  ZoneError error = ZoneError::None;
  std::unique_ptr<ZoneClock> zone = sys.openZone(name, error);
  if (error == ZoneError::Unknown) messages.fail("--tz", "no time zone '" + name + "' in this system's database");
  if (error == ZoneError::Unsupported) messages.fail("--tz", "this system gives fvexport no time-zone database");
  return zone;
}

// Exports every file into the sink; false when the run was cut short (the
// output gone, or a stop).
bool exportAll(Platform& sys, const ExportOptions& o, const std::vector<MatchInfo>& files,
               OutputSink& sink, Messages& messages) {
  std::optional<std::vector<MapLine>> map;
  if (!o.mapPath.empty()) {
    std::string error;
    // emplace comes first because an optional without a value means that no map was given.
    if (!loadContactMap(sys, o.mapPath, map.emplace(), error)) {
      messages.fail(o.mapPath, error);
      // True although nothing was exported: the run was not cut short, and the failure reaches the
      // exit status through messages.
      return true;
    }
  }
  // Made before the writer, which may hold its bare pointer: locals are destroyed in reverse
  // order, so the clock outlives the writer.
  std::unique_ptr<ZoneClock> zone;
  if (!o.zone.empty() && !(zone = openZone(sys, o.zone, messages))) return true;
  std::unique_ptr<RecordWriter> writer = writerFor(o, sink, messages, std::move(map), zone.get());
  for (const MatchInfo& match : files) {
    bool exported = exportFile(sys, o, match, *writer, messages);
    // A file that fails while the sink is sound does not end the run: of three files with a bad
    // second one, the third is still exported. A stop or a failed sink returns without finish.
    if (sys.stopRequested() != 0 || (!exported && sink.failed())) return false;
  }
  writer->finish();
  return true;
}

// What became of the output: the run's status, lowered to failure when the
// output could not be written, except for a reader of standard output that
// went away, which ends the run quietly.
int settleOutput(OutputSink& sink, Messages& messages) {
  if (sink.finish() || sink.readerGone()) return messages.status();
  messages.fail(sink.name(), sink.whyFailed());
  return EXIT_FAILED;
}

// --check: findings on standard output, nothing exported.
ExportEnd checkAll(Platform& sys, const ExportOptions& o, const std::vector<MatchInfo>& files,
                   Messages& messages) {
  StandardOutputSink sink(sys);
  FindingWriter out(sink, o.formatGiven, !o.summaries);
  for (const MatchInfo& match : files) {
    checkFile(sys, match, out, messages);
    if (sys.stopRequested() != 0) break;
  }
  return {settleOutput(sink, messages), sys.stopRequested()};
}

// With strict, damage counts as failure, which also keeps exportToFile from committing; without it
// a file with damage is still put in place.
int strictStatus(const ExportOptions& o, int status) {
  return o.strict && status == EXIT_DAMAGED ? EXIT_FAILED : status;
}

ExportEnd exportToFile(Platform& sys, const ExportOptions& o, const std::vector<MatchInfo>& files,
                       Messages& messages) {
  std::string error;
  std::unique_ptr<OutputFile> out = OutputFile::open(sys, o.outputPath, error);
  if (!out) {
    messages.fail(o.outputPath, error);
    return {EXIT_FAILED, 0};
  }
  FileSink sink(sys, out->file(), o.outputPath);
  bool whole = exportAll(sys, o, files, sink, messages);
  // Settled before the commit, because finishing the sink can still fail, and a file must not go
  // in place then.
  int status = strictStatus(o, settleOutput(sink, messages));
  // A failed run leaves no file that looks complete.
  if (whole && status != EXIT_FAILED && !out->commit()) {
    messages.fail(o.outputPath, "could not be put in place");
    status = EXIT_FAILED;
  }
  return {status, sys.stopRequested()};
}

}  // namespace

ExportEnd runExport(Platform& sys, int argc, const char* const* argv) {
  // Leaves out the program's name: argc 3 gives two words. With argc 0 both ends are argv, an
  // empty range rather than a reversed one.
  std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  ParsedCommand command = parseCommandLine(words);
  switch (command.action) {
    case CommandAction::ShowHelp: sys.writeOut(helpText()); return {};
    case CommandAction::ShowVersion: sys.writeOut(versionText()); return {};
    case CommandAction::UsageError: return {usageError(sys, command.error), 0};
    case CommandAction::Export: break;
  }
  const ExportOptions& o = command.options;
  Messages messages([&](std::string_view line) { sys.writeErr(line); });
  std::vector<MatchInfo> files = matchFiles(sys, o, messages);
  if (!o.outputPath.empty() && outputIsAnInput(sys, o.outputPath, files)) {
    messages.fail(o.outputPath, "is one of the files to export; not written");
    return {EXIT_FAILED, 0};
  }
  // Ahead of the terminal test, since a check writes no workbook whatever the format says.
  if (o.check) return checkAll(sys, o, files, messages);
  // A workbook on a terminal helps nobody.
  if (o.format == OutputFormat::Xlsx && !o.listFields && o.outputPath.empty() &&
      sys.outIsTerminal())
    return {usageError(sys, "-f xlsx writes a workbook, not text, and standard output is a "
                            "terminal: name its file with -o FILE"),
            0};
  if (!o.outputPath.empty()) return exportToFile(sys, o, files, messages);
  StandardOutputSink sink(sys);
  // The result is not needed: what standard output has taken cannot be withdrawn, and a stop is
  // returned beside the status.
  exportAll(sys, o, files, sink, messages);
  return {strictStatus(o, settleOutput(sink, messages)), sys.stopRequested()};
}

}  // namespace fv
