/*
 * Turns the words of the command line into one ParsedCommand: an action, the options and the
 * files, or the text of a usage error. A table row for each option holds its spellings, whether it
 * takes a value, the setter that stores it and the output format it needs. CommandParser goes
 * through the words once, finds the row and calls its setter, which answers with an empty string
 * or a message. Conflicts between options are judged only after the last word, so their order does
 * not matter there. The first error ends the parse, and so does --help or --version.
 */
#include "export/command_line.h"

#include <charconv>

namespace fv {
namespace {

// An option that only one output format takes.
enum class FormatNeed { Any, Csv, JsonLines, Vcard, Ics };

// Takes the option's value (empty for an option without one) into the
// options; the empty string, or what is wrong with the value.
using ApplyOption = std::string (*)(ExportOptions& options, std::string_view value);

// A row with a null apply must have an action other than Export: CommandParser::apply returns on
// such an action before it would call the setter.
struct OptionSpec {
  char shortName;  // 0: long form only
  std::string_view longName;
  bool takesValue;
  ApplyOption apply;      // null for the options that ask for another action
  CommandAction action;   // Export, or what --help and --version ask for
  FormatNeed need;
};

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// Removes spaces only, not tabs. Once a first non-space is found, a last one exists too, so the
// length is at least 1.
std::string_view trimmed(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

// Items split at commas; "\," is a comma inside an item and "\\" a
// backslash, since names on a form may hold commas ("City,St").
std::vector<std::string> listItems(std::string_view list) {
  // Starts with one item, so an empty list yields one empty item and "a," yields "a" and an empty
  // one; the callers turn these into errors.
  std::vector<std::string> items(1);
  for (size_t i = 0; i < list.size(); ++i) {
    char c = list[i];
    // A backslash before any other character, or at the end, stays as it is. "City\,St,Zip" gives
    // "City,St" and "Zip".
    if (c == '\\' && i + 1 < list.size() && (list[i + 1] == ',' || list[i + 1] == '\\')) {
      items.back() += list[++i];
    } else if (c == ',') {
      items.emplace_back();
    } else {
      items.back() += c;
    }
  }
  return items;
}

std::string setFormat(ExportOptions& options, std::string_view value) {
  // Noted apart from the format itself so that checkWhole can tell a format asked for from the
  // default.
  options.formatGiven = true;
  if (value == "jsonl") {
    options.format = OutputFormat::JsonLines;
  } else if (value == "csv") {
    options.format = OutputFormat::Csv;
  } else if (value == "json") {
    options.format = OutputFormat::JsonArray;
  } else if (value == "vcard") {
    options.format = OutputFormat::Vcard;
  } else if (value == "ics") {
    options.format = OutputFormat::Ics;
  } else if (value == "xlsx") {
    options.format = OutputFormat::Xlsx;
  } else {
    return "unknown format " + quoted(value) + " (jsonl, csv, json, vcard, ics or xlsx)";
  }
  return {};
}

std::string setOutput(ExportOptions& options, std::string_view value) {
  if (value.empty()) return "--output needs a file name";
  // "-" is stored as an empty path, which checkWhole reads as no output file, while outputGiven
  // records that the option was used.
  options.outputPath = value == "-" ? std::string_view() : value;
  options.outputGiven = true;
  return {};
}

std::string setEncoding(ExportOptions& options, std::string_view value) {
  std::optional<CodePage> page = codePageNamed(value);
  if (!page) return "unknown encoding " + quoted(value) + " (cp437, cp850, latin1 or bytes)";
  options.encoding = *page;
  return {};
}

std::string columnChoice(std::string_view item, ColumnChoice& choice) {
  std::string_view name = trimmed(item);
  if (name.empty()) return "--fields has an empty name";
  // The prefix decides: an item that begins with it is an id or an error, never a column name.
  if (!name.starts_with("id:")) {
    choice.name = name;
    return {};
  }
  std::string_view digits = name.substr(3);
  // from_chars takes no sign for an unsigned number and no leading blank, and the comparison of
  // end rejects trailing characters: "id:12x" stops at the x. The range test comes before the
  // cast, which would turn 65537 into 1.
  unsigned id = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  if (error != std::errc() || end != digits.data() + digits.size() || id < 1 || id > 0xFFFF)
    return "--fields: " + quoted(name) + " is no field id (id:1 to id:65535)";
  choice.id = static_cast<uint16_t>(id);
  return {};
}

std::string setColumns(ExportOptions& options, std::string_view value) {
  // A second --fields replaces the first instead of adding to it. An error can leave a part of the
  // list behind, but the parse then ends as a usage error.
  options.columns.clear();
  for (const std::string& item : listItems(value)) {
    ColumnChoice choice;
    std::string error = columnChoice(item, choice);
    if (!error.empty()) return error;
    options.columns.push_back(choice);
  }
  return {};
}

std::string setInclude(ExportOptions& options, std::string_view value) {
  // As with --fields, the last list counts alone. An empty value is one item with no name and so
  // an unknown kind.
  options.include = {};
  for (const std::string& item : listItems(value)) {
    std::string_view kind = trimmed(item);
    if (kind == "keys") {
      options.include.keys = true;
    } else if (kind == "free") {
      options.include.free = true;
    } else if (kind == "other") {
      options.include.other = true;
    } else if (kind == "damaged") {
      options.include.damaged = true;
    } else if (kind == "doubtful") {
      options.include.doubtful = true;
    } else if (kind == "gaps") {
      options.include.gaps = true;
    } else {
      return "--include: unknown record kind " + quoted(kind) +
             " (keys, free, other, damaged, doubtful or gaps)";
    }
  }
  return {};
}

// One character that can stand between cells: no quote, no line end, and
// nothing that would split a UTF-8 sequence.
std::string setDelimiter(ExportOptions& options, std::string_view value) {
  // The size test comes first, so value[0] is read only when there is exactly one character. A tab
  // must come as the real character: a backslash followed by a t is refused.
  if (value.size() != 1 || value[0] == '"' || value[0] == '\r' || value[0] == '\n' ||
      static_cast<unsigned char>(value[0]) >= 0x80)
    return "--delimiter takes one ASCII character other than a quote, CR or LF, not " +
           quoted(value);
  options.delimiter = value[0];
  return {};
}

std::string setVcardVersion(ExportOptions& options, std::string_view value) {
  if (value == "3.0") {
    options.vcardVersion = VcardVersion::V3;
  } else if (value == "4.0") {
    options.vcardVersion = VcardVersion::V4;
  } else {
    return "unknown vCard version " + quoted(value) + " (3.0 or 4.0)";
  }
  return {};
}

std::string setMap(ExportOptions& options, std::string_view value) {
  if (value.empty()) return "--map needs a file name";
  options.mapPath = value;
  return {};
}

std::string setShowMap(ExportOptions& options, std::string_view) {
  options.showMap = true;
  return {};
}

std::string setSlotMinutes(ExportOptions& options, std::string_view value) {
  // A minus sign parses but fails the range test, while "30m" fails because end stops before the
  // m. A number too large for an int is reported through error.
  int minutes = 0;
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), minutes);
  if (error != std::errc() || end != value.data() + value.size() || minutes < 1 || minutes > 1440)
    return "--slot-minutes takes a number of minutes from 1 to 1440, not " + quoted(value);
  options.slotMinutes = minutes;
  return {};
}

std::string setZone(ExportOptions& options, std::string_view value) {
  if (value.empty()) return "--tz needs a time zone name such as Europe/Berlin";
  options.zone = value;
  return {};
}

std::string setTodosAsEvents(ExportOptions& options, std::string_view) {
  options.todosAsEvents = true;
  return {};
}

std::string setListFields(ExportOptions& options, std::string_view) {
  options.listFields = true;
  return {};
}

std::string setCheck(ExportOptions& options, std::string_view) {
  options.check = true;
  return {};
}

std::string setSalvage(ExportOptions& options, std::string_view) {
  options.salvage = true;
  return {};
}

std::string setStrict(ExportOptions& options, std::string_view) {
  options.strict = true;
  return {};
}

std::string setNoHeader(ExportOptions& options, std::string_view) {
  options.header = false;
  return {};
}

std::string setNoMeta(ExportOptions& options, std::string_view) {
  options.meta = false;
  return {};
}

std::string setByteOrderMark(ExportOptions& options, std::string_view) {
  options.byteOrderMark = true;
  return {};
}

std::string setQuoteAll(ExportOptions& options, std::string_view) {
  options.quoteAll = true;
  return {};
}

std::string setFormulaGuard(ExportOptions& options, std::string_view) {
  options.formulaGuard = true;
  return {};
}

// What a spreadsheet needs to read every value as the text it is: the
// encoding said, every cell text, no formula run.
std::string setExcel(ExportOptions& options, std::string_view) {
  // The same three switches that --bom, --quote-all and --formula-guard set one by one; no option
  // turns them off again.
  options.byteOrderMark = options.quoteAll = options.formulaGuard = true;
  return {};
}

std::string setQuiet(ExportOptions& options, std::string_view) {
  options.summaries = false;
  return {};
}

// The order of the rows decides only how an ambiguous prefix lists its candidates, since the names
// are unique. Adding a row can change which prefixes are accepted: "--form" already fits both
// format and formula-guard. The rows are constant, so pointers to them stay valid for the whole
// parse.
constexpr OptionSpec OPTIONS[] = {
    {'f', "format", true, setFormat, CommandAction::Export, FormatNeed::Any},
    {'o', "output", true, setOutput, CommandAction::Export, FormatNeed::Any},
    {'e', "encoding", true, setEncoding, CommandAction::Export, FormatNeed::Any},
    {0, "list-fields", false, setListFields, CommandAction::Export, FormatNeed::Any},
    {'F', "fields", true, setColumns, CommandAction::Export, FormatNeed::Any},
    {0, "no-meta", false, setNoMeta, CommandAction::Export, FormatNeed::Any},
    {'i', "include", true, setInclude, CommandAction::Export, FormatNeed::JsonLines},
    {0, "check", false, setCheck, CommandAction::Export, FormatNeed::Any},
    {0, "salvage", false, setSalvage, CommandAction::Export, FormatNeed::Any},
    {0, "strict", false, setStrict, CommandAction::Export, FormatNeed::Any},
    {0, "no-header", false, setNoHeader, CommandAction::Export, FormatNeed::Csv},
    {'d', "delimiter", true, setDelimiter, CommandAction::Export, FormatNeed::Csv},
    {0, "bom", false, setByteOrderMark, CommandAction::Export, FormatNeed::Csv},
    {0, "vcard-version", true, setVcardVersion, CommandAction::Export, FormatNeed::Vcard},
    {0, "map", true, setMap, CommandAction::Export, FormatNeed::Vcard},
    {0, "show-map", false, setShowMap, CommandAction::Export, FormatNeed::Vcard},
    {0, "slot-minutes", true, setSlotMinutes, CommandAction::Export, FormatNeed::Ics},
    {0, "tz", true, setZone, CommandAction::Export, FormatNeed::Ics},
    {0, "todos-as-events", false, setTodosAsEvents, CommandAction::Export, FormatNeed::Ics},
    {0, "quote-all", false, setQuoteAll, CommandAction::Export, FormatNeed::Csv},
    {0, "formula-guard", false, setFormulaGuard, CommandAction::Export, FormatNeed::Csv},
    {0, "excel", false, setExcel, CommandAction::Export, FormatNeed::Csv},
    {'q', "quiet", false, setQuiet, CommandAction::Export, FormatNeed::Any},
    {'h', "help", false, nullptr, CommandAction::ShowHelp, FormatNeed::Any},
    {0, "version", false, nullptr, CommandAction::ShowVersion, FormatNeed::Any},
};

// A long option by its whole name or, as getopt_long takes them, by a
// prefix that begins no other option ("--vers" is --version); null with
// the options it could be in `candidates` when it begins several, and
// with none when it begins none.
const OptionSpec* findLong(std::string_view name, std::vector<const OptionSpec*>& candidates) {
  // An exact name returns at once, whatever candidates were gathered before it, so callers must
  // look at the result first. An empty name, as in "--=x", gathers none and ends as an unknown
  // option.
  candidates.clear();
  for (const OptionSpec& spec : OPTIONS) {
    if (spec.longName == name) return &spec;
    if (!name.empty() && spec.longName.starts_with(name)) candidates.push_back(&spec);
  }
  return candidates.size() == 1 ? candidates.front() : nullptr;
}

// Rows without a short form hold 0, which must not match a NUL byte among the letters.
const OptionSpec* findShort(char name) {
  for (const OptionSpec& spec : OPTIONS)
    if (spec.shortName != 0 && spec.shortName == name) return &spec;
  return nullptr;
}

// Goes through the words once, in order. Each step gives false when the
// parse ends there: at a usage error, or at --help or --version.
class CommandParser {
 public:
  explicit CommandParser(std::span<const std::string> words) : words_(words) {}

  // next_ moves on before the word is handled, so that an option that needs a value finds it at
  // next_. checkWhole is skipped when a step ended the parse: --help works without a file, and a
  // first error is not overwritten by a later one.
  ParsedCommand parse() {
    while (next_ < words_.size())
      if (!takeWord(words_[next_++])) return result_;
    checkWhole();
    return result_;
  }

 private:
  bool takeWord(std::string_view word) {
    // A lone "-" has size 1 and counts as a file, as does each word after "--". Before that,
    // options and files may be mixed in any order.
    if (optionsEnded_ || word.size() < 2 || word[0] != '-') {
      result_.options.files.emplace_back(word);
      return true;
    }
    if (word == "--") {
      optionsEnded_ = true;
      return true;
    }
    if (word.starts_with("--")) return takeLong(word.substr(2));
    return takeShorts(word.substr(1));
  }

  bool takeLong(std::string_view body) {
    // Without '=' the position is npos, and substr then takes the whole body as the name.
    // "--format=csv" splits into format and csv; a later '=' stays in the value.
    size_t equals = body.find('=');
    std::string_view name = body.substr(0, equals);
    std::vector<const OptionSpec*> candidates;
    const OptionSpec* spec = findLong(name, candidates);
    if (spec == nullptr && !candidates.empty()) return failAmbiguous(name, candidates);
    if (spec == nullptr) return fail("unknown option " + quoted("--" + std::string(name)));
    // Messages show the full name even when a prefix was typed.
    std::string shown = "--" + std::string(spec->longName);
    if (!spec->takesValue) {
      if (equals != std::string_view::npos) return fail("option " + quoted(shown) + " takes no value");
      return apply(*spec, {});
    }
    // A value after '=' may be empty, and it is left to the setter to refuse it.
    if (equals != std::string_view::npos) return apply(*spec, body.substr(equals + 1));
    return applyNextWord(*spec, shown);
  }

  bool takeShorts(std::string_view letters) {
    for (size_t i = 0; i < letters.size(); ++i) {
      const OptionSpec* spec = findShort(letters[i]);
      std::string shown = std::string("-") + letters[i];
      if (spec == nullptr) return fail("unknown option " + quoted(shown));
      // A letter that takes a value ends the group: "-qfcsv" sets quiet and then hands csv to -f,
      // and "-qf csv" takes the next word. Letters before it have been applied already.
      if (spec->takesValue) {
        std::string_view rest = letters.substr(i + 1);
        return rest.empty() ? applyNextWord(*spec, shown) : apply(*spec, rest);
      }
      // False here means an error or -h, and the letters behind it are not looked at.
      if (!apply(*spec, {})) return false;
    }
    return true;
  }

  bool applyNextWord(const OptionSpec& spec, const std::string& shown) {
    if (next_ >= words_.size()) return fail("option " + quoted(shown) + " needs a value");
    // The next word is taken whatever it begins with, which lets "-o -" work and makes "-f --bom"
    // an unknown format.
    return apply(spec, words_[next_++]);
  }

  bool apply(const OptionSpec& spec, std::string_view value) {
    // Help and version leave at once: words after them are not read, but an error in a word before
    // them has already ended the parse.
    if (spec.action != CommandAction::Export) {
      result_.action = spec.action;
      return false;
    }
    // Recorded for checkWhole, which can judge the format needs only once the last --format is
    // known.
    used_.push_back(&spec);
    std::string error = spec.apply(result_.options, value);
    return error.empty() || fail(error);
  }

  // What no single word shows: the files, and options the format does not take.
  void checkWhole() {
    if (result_.options.files.empty()) {
      fail("no input file");
      return;
    }
    const ExportOptions& o = result_.options;
    if ((o.include.doubtful || o.include.gaps) && !o.salvage) {
      fail("--include doubtful and gaps work with --salvage only");
      return;
    }
    // The path is tested, not outputGiven, so "--check -o -" passes.
    if (o.check && (o.salvage || o.listFields || !o.outputPath.empty())) {
      fail("--check exports nothing: it takes no --salvage, --list-fields or --output");
      return;
    }
    // With no --format the check writes its lines of text even though the format holds its
    // default; only a format asked for can conflict.
    if (o.check && o.formatGiven && o.format != OutputFormat::JsonLines) {
      fail("--check writes lines of text, or JSON Lines with -f jsonl");
      return;
    }
    // A calendar's events and to-dos are its keys.
    if (o.format == OutputFormat::Ics) result_.options.include.keys = true;
    // All setters have run by now, so "--bom -f csv" is accepted as well as the other order. The
    // keys switched on above for a calendar come from no option and are not in used_, so the JSON
    // Lines need of --include does not stop them.
    for (const OptionSpec* spec : used_) {
      if (!fitsFormat(spec->need)) {
        fail("--" + std::string(spec->longName) + " works with " + needName(spec->need) +
             " output only");
        return;
      }
    }
  }

  bool fitsFormat(FormatNeed need) const {
    OutputFormat format = result_.options.format;
    // JSON arrays and workbooks have no need of their own, so only options marked Any pass with
    // them.
    switch (need) {
      case FormatNeed::Any: return true;
      case FormatNeed::Csv: return format == OutputFormat::Csv;
      case FormatNeed::JsonLines: return format == OutputFormat::JsonLines;
      case FormatNeed::Vcard: return format == OutputFormat::Vcard;
      case FormatNeed::Ics: return format == OutputFormat::Ics;
    }
    return false;
  }

  static const char* needName(FormatNeed need) {
    switch (need) {
      case FormatNeed::Csv: return "CSV";
      case FormatNeed::JsonLines: return "JSON Lines";
      case FormatNeed::Vcard: return "vCard";
      case FormatNeed::Ics: return "iCalendar";
      case FormatNeed::Any: break;
    }
    return "any";
  }

  // Candidates are listed by their full names in table order: "--no" could be '--no-meta' or
  // '--no-header'.
  bool failAmbiguous(std::string_view name, const std::vector<const OptionSpec*>& candidates) {
    std::string message = "option " + quoted("--" + std::string(name)) + " is ambiguous; it could be";
    for (const OptionSpec* spec : candidates) message += " " + quoted("--" + std::string(spec->longName));
    return fail(message);
  }

  bool fail(std::string message) {
    // Files and options gathered so far stay in the result, and the action tells the caller that
    // the command is not to be run. Returning false lets a step report and end the parse in one
    // statement.
    result_.action = CommandAction::UsageError;
    result_.error = std::move(message);
    return false;
  }

  std::span<const std::string> words_;
  size_t next_ = 0;
  bool optionsEnded_ = false;
  std::vector<const OptionSpec*> used_;
  ParsedCommand result_;
};


// Written by hand, not made from OPTIONS: an option added, renamed or dropped there has to be
// changed here as well.
constexpr std::string_view HELP_TEXT =
    "Usage: fvexport [OPTION]... FILE...\n"
    "Write the records of Folvex database files as JSON Lines, CSV, JSON or\n"
    "a workbook, with column names taken from each database's form, or as\n"
    "vCards or an iCalendar. FILE may be a pattern such as *.FVD. The files\n"
    "are only read.\n"
    "\n"
    "  -f, --format FORMAT    jsonl (one object per line, the default), csv,\n"
    "                         json (one array), vcard (a contact for each\n"
    "                         record of a name-and-address database), ics\n"
    "                         (an event or to-do for each key of a calendar),\n"
    "                         or xlsx (a workbook with a sheet for each\n"
    "                         file, every cell text; not on a terminal)\n"
    "  -o, --output FILE      write to FILE instead of standard output ('-');\n"
    "                         a file is replaced only when the export has\n"
    "                         ended, a pipe or device is written into\n"
    "  -e, --encoding NAME    how the files' text is read: cp437 (the default),\n"
    "                         cp850, latin1, or bytes (byte b is U+00bb)\n"
    "      --list-fields      list the columns of each file and export nothing\n"
    "  -F, --fields LIST      only these columns, in this order: names or id:N,\n"
    "                         split at commas (\\, is a comma inside a name);\n"
    "                         naming the record's own (file, ordinal, offset,\n"
    "                         id, kind, stamp, stamp_words...) writes only those\n"
    "      --no-meta          none of the record's own columns, the form's only\n"
    "  -i, --include KINDS    JSON Lines only: also keys, free, other and\n"
    "                         damaged records (a list split at commas), and\n"
    "                         with --salvage doubtful records and gaps\n"
    "      --check            verify each file and export nothing: one line\n"
    "                         for each finding (a JSON object with -f jsonl)\n"
    "      --salvage          where damage stops the walk, scan for the records\n"
    "                         behind it and go on; each record says how it was\n"
    "                         found\n"
    "      --strict           treat any damage as a failure: status 2 and no\n"
    "                         output file\n"
    "      --no-header        CSV: no header row\n"
    "  -d, --delimiter C      CSV: cells split by C instead of a comma\n"
    "      --bom              CSV: a UTF-8 byte order mark in front\n"
    "      --quote-all        CSV: every cell in quotes\n"
    "      --formula-guard    CSV: a ' in front of a value that begins with\n"
    "                         =, +, -, @, TAB or CR, so that no formula runs\n"
    "      --excel            CSV for spreadsheets: the three above together\n"
    "      --vcard-version V  vCard: 3.0 (the default) or 4.0\n"
    "      --map FILE         vcard: the properties of a form's columns, lines\n"
    "                         of PROPERTY = column[, column]\n"
    "      --show-map         vcard: print each file's map and export nothing\n"
    "      --slot-minutes N   ics: how long a time slot's event lasts (30)\n"
    "      --tz ZONE          ics: times in UTC, converted from ZONE (an IANA\n"
    "                         name such as Europe/Berlin); floating without\n"
    "      --todos-as-events  ics: to-dos as all-day events, for importers\n"
    "                         that take no VTODO\n"
    "  -q, --quiet            no summary line for each file\n"
    "  -h, --help             show this text and exit\n"
    "      --version          show the version and exit\n"
    "\n"
    "Long options may be shortened to a prefix that begins no other option\n"
    "(--vers is --version). A FILE without a '.' gets .FVD, as with fvsweep.\n"
    "\n"
    "Exit status: 0 when every record was exported, 1 when a file is damaged\n"
    "(records skipped or cut short, each reported), 2 for a usage error, a\n"
    "file that cannot be read or is no database file, an output that cannot\n"
    "be written, or any damage under --strict.\n";

// Adjacent literals join at compile time, so FV_VERSION must be a macro that gives a string
// literal.
constexpr std::string_view VERSION_TEXT = "fvexport (folvex-tools) " FV_VERSION "\n";

}  // namespace

ParsedCommand parseCommandLine(std::span<const std::string> words) {
  // A new parser for each call, so no state carries over from one command line to the next.
  return CommandParser(words).parse();
}

std::string_view helpText() { return HELP_TEXT; }
std::string_view versionText() { return VERSION_TEXT; }

}  // namespace fv
