// The exporter's command line, as tools of today take theirs: short and
// long options in any order among the file names, "--" ending them, a
// short option's value joined to it or in the next word, a long option's
// after "=" or in the next word, and short options without values run
// together ("-q -f csv" is "-qfcsv").
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "export/code_page.h"
#include "export/vcard_version.h"

namespace fv {

enum class OutputFormat { JsonLines, Csv, JsonArray, Vcard, Ics, Xlsx };

// The records JSON Lines may carry besides the data records.
struct IncludedRecords {
  bool keys = false;
  bool free = false;
  bool other = false;
  bool damaged = false;
  bool doubtful = false;  // --salvage: records the scan is not sure of
  bool gaps = false;      // --salvage: the bytes no record claims
};

// A column asked for by -F: by its name, or by its field id ("id:N").
struct ColumnChoice {
  std::string name;  // empty when chosen by id
  uint16_t id = 0;   // 0 when chosen by name
};

struct ExportOptions {
  OutputFormat format = OutputFormat::JsonLines;
  bool formatGiven = false;  // -f was given: --check writes JSON Lines only then
  std::string outputPath;  // empty: standard output
  bool outputGiven = false;  // -o was given, "-" too: a workbook goes nowhere else
  CodePage encoding = CodePage::Cp437;
  bool listFields = false;
  bool check = false;    // verify each file and export nothing
  bool salvage = false;  // find the records behind damage again
  std::vector<ColumnChoice> columns;  // empty: every column of the form
  bool meta = true;  // the record's own columns; off with --no-meta
  IncludedRecords include;
  bool strict = false;
  bool header = true;
  char delimiter = ',';
  bool byteOrderMark = false;
  VcardVersion vcardVersion = VcardVersion::V3;
  std::string mapPath;   // --map: how a form's columns become a card's properties
  bool showMap = false;  // print each file's map and export nothing
  int slotMinutes = 30;  // how long an event of a calendar's time slot lasts
  bool todosAsEvents = false;
  std::string zone;  // --tz: an IANA zone name, empty for floating times
  bool quoteAll = false;
  bool formulaGuard = false;
  bool summaries = true;  // a line for each file on standard error, off with -q
  std::vector<std::string> files;  // names or patterns, in order
};

enum class CommandAction { Export, ShowHelp, ShowVersion, UsageError };

struct ParsedCommand {
  CommandAction action = CommandAction::Export;
  ExportOptions options;
  std::string error;  // UsageError: what was wrong, without the program's name
};

// The words behind the program's own name. --help and --version act where
// they stand: what comes behind them is not looked at.
ParsedCommand parseCommandLine(std::span<const std::string> words);

// What --help and --version print, line ends included.
std::string_view helpText();
std::string_view versionText();

}  // namespace fv
