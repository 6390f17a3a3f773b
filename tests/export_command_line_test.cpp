// The exporter's command line: good and bad words, as a user types them.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "export/command_line.h"

namespace fv {
namespace {

using Words = std::vector<std::string>;

// Every setting in one line, so that a case shows all it changed.
std::string describe(const ExportOptions& o) {
  // Tests compare this text and not the options themselves, so a setting counts in them once it is
  // printed here. A new option needs its place in this line before a case can notice it.
  std::ostringstream text;
  text << "format=" << static_cast<int>(o.format) << " output=" << o.outputPath
       << " encoding=" << static_cast<int>(o.encoding) << " list=" << o.listFields << " columns=";
  // An id of 0 means the column was chosen by name. "Name,id:3" gives "Name|#3|".
  for (const ColumnChoice& c : o.columns) text << (c.id != 0 ? "#" + std::to_string(c.id) : c.name) << "|";
  // The four flags print as digits in a row: keys and damaged give 1001.
  text << " include=" << o.include.keys << o.include.free << o.include.other << o.include.damaged
       << " strict=" << o.strict << " header=" << o.header << " delimiter=" << o.delimiter
       << " bom=" << o.byteOrderMark << " summaries=" << o.summaries << " files=";
  for (const std::string& f : o.files) text << f << "|";
  return text.str();
}

// Applies the change to default options and describes the result, so a case names just what
// differs. Defaults are on both sides of the comparison: a changed default doesn't fail a case
// unless an option sets that value outright, as "--format=jsonl" does.
template <typename Change>
std::string expected(Words files, Change change) {
  ExportOptions o;
  o.files = std::move(files);
  change(o);
  return describe(o);
}

// For command lines that leave the options at their defaults, the file names aside.
void nothing(ExportOptions&) {}

TEST(ExportCommandLine, TakesOptionsInEveryUsualSpelling) {
  // Each case pairs the words with the text describe must give. Words reach the parser as the
  // program would get them, after the shell took its quotes away.
  struct {
    Words words;
    std::string options;
  } cases[] = {
      {{"A.FVD"}, expected({"A.FVD"}, nothing)},
      {{"-f", "csv", "A.FVD"}, expected({"A.FVD"}, [](auto& o) { o.format = OutputFormat::Csv; })},
      {{"-fcsv", "A.FVD"}, expected({"A.FVD"}, [](auto& o) { o.format = OutputFormat::Csv; })},
      {{"--format", "json", "A.FVD"},
       expected({"A.FVD"}, [](auto& o) { o.format = OutputFormat::JsonArray; })},
      {{"--format=jsonl", "A.FVD"}, expected({"A.FVD"}, nothing)},
      // The last of a repeated option holds.
      {{"-f", "csv", "-f", "jsonl", "A.FVD"}, expected({"A.FVD"}, nothing)},
      // Options stand among the names, in any order.
      {{"A.FVD", "-o", "out.json", "*.FVD"},
       expected({"A.FVD", "*.FVD"}, [](auto& o) { o.outputPath = "out.json"; })},
      {{"--output=dir/x.json", "A"}, expected({"A"}, [](auto& o) { o.outputPath = "dir/x.json"; })},
      // A value is taken from the next word whatever it looks like.
      {{"-o", "-q", "A"}, expected({"A"}, [](auto& o) { o.outputPath = "-q"; })},
      {{"-qfcsv", "A"}, expected({"A"}, [](auto& o) {
         // In "-qfcsv" q takes no value, so the next letter is read as another option; f does take
         // one, so the rest of the word, "csv", is its value.
         o.summaries = false;
         o.format = OutputFormat::Csv;
       })},
      {{"-e", "cp850", "A"}, expected({"A"}, [](auto& o) { o.encoding = CodePage::Cp850; })},
      {{"--encoding=bytes", "A"}, expected({"A"}, [](auto& o) { o.encoding = CodePage::Bytes; })},
      {{"-e", "latin1", "A"}, expected({"A"}, [](auto& o) { o.encoding = CodePage::Latin1; })},
      {{"-F", "Name, id:3 ,City\\,St,a\\\\b,id:65535", "A"}, expected({"A"}, [](auto& o) {
         // As typed, the list has "City\,St" and "a\\b": a backslash keeps the comma in the name,
         // and a doubled one stands for itself. Blanks round "id:3" are dropped. 65535 is the
         // highest id taken.
         o.columns = {{"Name", 0}, {"", 3}, {"City,St", 0}, {"a\\b", 0}, {"", 65535}};
       })},
      {{"-i", "keys,damaged", "A"}, expected({"A"}, [](auto& o) {
         o.include.keys = true;
         o.include.damaged = true;
       })},
      {{"--include=free,other", "A"}, expected({"A"}, [](auto& o) {
         o.include.free = true;
         o.include.other = true;
       })},
      // Options of one format count once the whole line is read.
      {{"--bom", "A", "--no-header", "-d", ";", "-f", "csv"}, expected({"A"}, [](auto& o) {
         // --bom stands before "-f csv" here. A check made on reading --bom would still see the
         // default format and refuse it.
         o.format = OutputFormat::Csv;
         o.byteOrderMark = true;
         o.header = false;
         o.delimiter = ';';
       })},
      {{"-f", "csv", "-d\t", "A"}, expected({"A"}, [](auto& o) {
         // The tab is joined to -d in the same word and must not be trimmed away as a blank.
         o.format = OutputFormat::Csv;
         o.delimiter = '\t';
       })},
      {{"--strict", "--list-fields", "--quiet", "A"}, expected({"A"}, [](auto& o) {
         o.strict = true;
         o.listFields = true;
         o.summaries = false;
       })},
      // A long option by a prefix that begins no other one.
      {{"--forma=csv", "--no-h", "--enc", "latin1", "A"}, expected({"A"}, [](auto& o) {
         // "--forma" is the shortest form that works: "--form" also begins --formula-guard.
         // Likewise "--no-h" needs its h because of --no-meta.
         o.format = OutputFormat::Csv;
         o.header = false;
         o.encoding = CodePage::Latin1;
       })},
      // "--" ends the options; "-" alone is a name.
      {{"--", "-o", "--help", "A"}, expected({"-o", "--help", "A"}, nothing)},
      {{"-"}, expected({"-"}, nothing)},
  };
  for (const auto& c : cases) {
    ParsedCommand command = parseCommandLine(c.words);
    // Checked apart from the options, since describe doesn't show whether the parser refused the
    // line.
    EXPECT_EQ(command.action, CommandAction::Export) << command.error;
    EXPECT_EQ(describe(command.options), c.options) << c.words.front();
  }
}

TEST(ExportCommandLine, RefusesWhatItCannotDoWithAMessage) {
  // An empty message means that the line must be accepted. Such cases stand next to a refused one
  // that looks much like them: "--bogus" after "--" is a file name, and "-i doubtful" is refused
  // until --salvage is there.
  struct {
    Words words;
    // The full text, compared word for word. It names an option by its full name even if the user
    // shortened it: "--st=1" is answered with '--strict'.
    std::string message;
  } cases[] = {
      {{}, "no input file"},
      {{"-q"}, "no input file"},
      {{"-x", "A"}, "unknown option '-x'"},
      {{"-qx", "A"}, "unknown option '-x'"},
      {{"--frmat=csv", "A"}, "unknown option '--frmat'"},
      {{"--f", "csv", "A"},
       "option '--f' is ambiguous; it could be '--format' '--fields' '--formula-guard'"},
      {{"--st=1", "A"}, "option '--strict' takes no value"},
      {{"--", "A", "--bogus"}, ""},
      {{"A", "-f"}, "option '-f' needs a value"},
      {{"A", "--output"}, "option '--output' needs a value"},
      {{"--strict=yes", "A"}, "option '--strict' takes no value"},
      {{"-f", "xml", "A"}, "unknown format 'xml' (jsonl, csv, json, vcard, ics or xlsx)"},
      {{"-f", "CSV", "A"}, "unknown format 'CSV' (jsonl, csv, json, vcard, ics or xlsx)"},
      {{"-f", "xlsx", "A"}, ""},
      {{"-f", "xlsx", "-o", "-", "A"}, ""},
      {{"-f", "xlsx", "--list-fields", "A"}, ""},
      {{"-f", "xlsx", "--bom", "-o", "x.xlsx", "A"}, "--bom works with CSV output only"},
      {{"-e", "utf8", "A"}, "unknown encoding 'utf8' (cp437, cp850, latin1 or bytes)"},
      {{"-o", "", "A"}, "--output needs a file name"},
      {{"--output=", "A"}, "--output needs a file name"},
      {{"-i", "keys,bogus", "A"},
       "--include: unknown record kind 'bogus' (keys, free, other, damaged, doubtful or gaps)"},
      {{"-i", "", "A"}, "--include: unknown record kind '' (keys, free, other, damaged, doubtful or gaps)"},
      {{"-i", "doubtful", "A"}, "--include doubtful and gaps work with --salvage only"},
      {{"--salvage", "-i", "gaps,doubtful", "A"}, ""},
      {{"--check", "--salvage", "A"},
       "--check exports nothing: it takes no --salvage, --list-fields or --output"},
      {{"--check", "-o", "x.jsonl", "A"},
       "--check exports nothing: it takes no --salvage, --list-fields or --output"},
      {{"-f", "csv", "-i", "keys", "A"}, "--include works with JSON Lines output only"},
      {{"-f", "json", "-i", "keys", "A"}, "--include works with JSON Lines output only"},
      {{"--bom", "A"}, "--bom works with CSV output only"},
      {{"--no-header", "A"}, "--no-header works with CSV output only"},
      {{"-d", ";", "-f", "json", "A"}, "--delimiter works with CSV output only"},
      {{"-f", "csv", "-d", "ab", "A"},
       "--delimiter takes one ASCII character other than a quote, CR or LF, not 'ab'"},
      {{"-f", "csv", "-d", "", "A"},
       "--delimiter takes one ASCII character other than a quote, CR or LF, not ''"},
      {{"-f", "csv", "-d", "\"", "A"},
       "--delimiter takes one ASCII character other than a quote, CR or LF, not '\"'"},
      {{"-f", "csv", "-d", "\n", "A"},
       "--delimiter takes one ASCII character other than a quote, CR or LF, not '\n'"},
      {{"-f", "csv", "-d", "\xC2\xA7", "A"},
       "--delimiter takes one ASCII character other than a quote, CR or LF, not '\xC2\xA7'"},
      {{"-F", "a,,b", "A"}, "--fields has an empty name"},
      {{"-F", "a, ", "A"}, "--fields has an empty name"},
      {{"-F", "id:0", "A"}, "--fields: 'id:0' is no field id (id:1 to id:65535)"},
      {{"-F", "id:65536", "A"}, "--fields: 'id:65536' is no field id (id:1 to id:65535)"},
      {{"-F", "id:3x", "A"}, "--fields: 'id:3x' is no field id (id:1 to id:65535)"},
      {{"-F", "id:", "A"}, "--fields: 'id:' is no field id (id:1 to id:65535)"},
      {{"-F", "id:-1", "A"}, "--fields: 'id:-1' is no field id (id:1 to id:65535)"},
  };
  for (const auto& c : cases) {
    ParsedCommand command = parseCommandLine(c.words);
    // An accepted line has no message to compare, so the action is all there is to check.
    if (c.message.empty()) {
      EXPECT_EQ(command.action, CommandAction::Export) << command.error;
      continue;
    }
    EXPECT_EQ(command.action, CommandAction::UsageError) << c.message;
    // Messages quote the word as it was typed, so a line break or the two bytes of a UTF-8
    // character appear in them unchanged.
    EXPECT_EQ(command.error, c.message);
  }
}

// Words are taken from left to right and the first that settles the action wins. In "A --version
// --bogus" the bad option is never reached; in "--bogus --help" it comes first and the line is
// refused.
TEST(ExportCommandLine, HelpAndVersionActWhereTheyStand) {
  // "-f csv --help -i keys" would be refused without --help, so the check that options fit
  // together must not come before help is shown.
  struct {
    Words words;
    CommandAction action;
  } cases[] = {
      {{"--help"}, CommandAction::ShowHelp},
      {{"-h"}, CommandAction::ShowHelp},
      {{"--he"}, CommandAction::ShowHelp},
      {{"-qh", "A"}, CommandAction::ShowHelp},
      {{"--version"}, CommandAction::ShowVersion},
      {{"A", "--version", "--bogus"}, CommandAction::ShowVersion},
      {{"-f", "csv", "--help", "-i", "keys"}, CommandAction::ShowHelp},
      {{"--bogus", "--help"}, CommandAction::UsageError},
      {{"--help=me"}, CommandAction::UsageError},
  };
  for (const auto& c : cases) EXPECT_EQ(parseCommandLine(c.words).action, c.action) << c.words[0];
  // Only the first line of the help is fixed here, so the rest can be reworded freely.
  EXPECT_TRUE(helpText().starts_with("Usage: fvexport [OPTION]... FILE...\n"));
  EXPECT_TRUE(versionText().starts_with("fvexport "));
  EXPECT_TRUE(versionText().ends_with("\n"));
}

// The help text and the parser must not drift apart.
TEST(ExportCommandLine, EveryOptionTheHelpShowsIsTaken) {
  std::istringstream help{std::string(helpText())};
  // Matches a line that begins with two spaces, then perhaps a short option with its comma, then a
  // long one. Group 2 is the short letter and group 3 the long name; wrapped lines of description
  // don't match.
  std::regex option(R"(^  (-(\w), )?\s*--([a-z-]+))");
  int shown = 0;
  std::smatch m;
  for (std::string line; std::getline(help, line);) {
    if (!std::regex_search(line, m, option)) continue;
    ++shown;
    // The second word is empty when the option has no short form, and is then passed over.
    for (std::string word : {"--" + m[3].str(), m[2].matched ? "-" + m[2].str() : ""}) {
      if (word.empty()) continue;
      // "value" serves as the option's value, or as a file name if it takes none. Many options
      // refuse it, as --format does with "unknown format 'value'", so only the words "unknown
      // option" count as a failure.
      ParsedCommand command = parseCommandLine(Words{word, "value", "A"});
      EXPECT_EQ(command.error.find("unknown option"), std::string::npos) << word;
    }
  }
  // Keeps the loop from passing without having tested a thing, should the layout of the help
  // change and the pattern stop matching. The number goes up with each option added to the help.
  EXPECT_EQ(shown, 25);
}

}  // namespace
}  // namespace fv
