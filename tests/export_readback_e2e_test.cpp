// What the exporter's writers make, read back by readers nobody here wrote:
// Python's codecs, json and csv modules, and jq. A reader missing from the
// machine skips its test.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "export/code_page.h"
#include "export/csv_writer.h"
#include "export/json_writer.h"
#include "tests/support/export_string_sink.h"
#include "tests/support/external_reader.h"
#include "tests/support/temp_folder.h"

namespace fv::test {
namespace {

// Sends awkward strings through the JSON and CSV writers and every byte from 0x20 up through the
// code pages, then has outside programs decode the result in a temporary folder. The expected text
// is built from the same values beside the output, so no reader of our own takes part. The Python
// tests compare hex of UTF-8, which keeps quotes, line ends and control bytes in a value from
// blurring the comparison; the jq test compares the raw values. Order counts throughout, as whole
// outputs are compared.
Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Values that try every rule of the two formats.
std::vector<std::string> awkwardValues() {
  // Each can be lost in its own way: "0221" read as a number drops its zero, " padded " may be
  // trimmed, and U+007F and U+0080 stand on either side of the step from one UTF-8 byte to two.
  std::vector<std::string> values = {
      "", "plain", "0221", " padded ", "say \"hi\"", "\"", "C:\\DB\\", "a,b;c\td|e",
      "one\r\ntwo", "lf\nonly", "cr\ronly", "\r\n", "Café ¶ § ☺ ⌂", "\x7f", "\xC2\x80",
  };
  std::string controls;
  // Starts at 1, as the bytes below do, which leaves NUL free to end each pair of values in the jq
  // test.
  for (char c = 1; c < 0x20; ++c) controls += c;
  values.push_back(controls);
  std::string page;
  std::vector<uint8_t> everyByte;
  // The counter is wider than a byte: a uint8_t would wrap to 0 after 0xFF and the loop would not
  // end.
  for (unsigned b = 1; b < 0x100; ++b) everyByte.push_back(static_cast<uint8_t>(b));
  appendUtf8(CodePage::Cp437, everyByte, page);
  values.push_back(page);
  return values;
}

TEST(ExportReadback, CodePagesAgreeWithPythonsCodecs) {
  if (!installed("python3")) GTEST_SKIP() << "no python3";
  TempFolder folder;
  folder.write("pages.py", bytesOf(R"(
for page in ("cp437", "cp850", "latin1"):
    for b in range(0x20, 0x100):
        print(page, b, bytes([b]).decode(page).encode("utf-8").hex())
)"));
  const std::map<std::string, CodePage> pages = {
      {"cp437", CodePage::Cp437}, {"cp850", CodePage::Cp850}, {"latin1", CodePage::Latin1}};
  std::istringstream lines(runIn(folder, "python3 pages.py"));
  std::string name, hex;
  unsigned byte = 0;
  int compared = 0;
  // Hex holds no blanks, so even the space, byte 0x20, comes as the token "20" and the three reads
  // stay in step.
  while (lines >> name >> byte >> hex) {
    CodePage page = pages.at(name);
    // The old screen's house glyph, where the codecs keep DEL.
    if (byte == 0x7F && page != CodePage::Latin1) continue;
    std::string ours;
    appendUtf8(page, std::vector<uint8_t>{static_cast<uint8_t>(byte)}, ours);
    EXPECT_EQ(hexOf(ours), hex) << name << " byte " << byte;
    ++compared;
  }
  // 0x20 to 0xFF are 224 bytes, 672 for three pages, less 0x7F in cp437 and cp850: 670. The count
  // also catches a script that printed nothing, for which the loop would pass without a
  // comparison.
  EXPECT_EQ(compared, 3 * 224 - 2);
}

// Writes JSON and notes, as it goes, what a reader must find: every key,
// string and number in order, each string as the hex of its UTF-8.
class NotedJson {
 public:
  explicit NotedJson(JsonWriter json) : json_(json) {}
  void beginObject() { json_.beginObject(), note("{"); }
  void endObject() { json_.endObject(), note("}"); }
  void beginArray() { json_.beginArray(), note("["); }
  void endArray() { json_.endArray(), note("]"); }
  // The letter in front tells kinds apart: the key "1" is noted as k31, the string "1" as s31 and
  // the number 1 as n1.
  void key(const std::string& name) { json_.key(name), note("k" + hexOf(name)); }
  void string(const std::string& value) { json_.string(value), note("s" + hexOf(value)); }
  void number(uint64_t value) { json_.number(value), note("n" + std::to_string(value)); }
  void null() { json_.null(), note("null"); }
  std::string notes() const { return notes_ + "\n"; }

 private:
  // One blank between tokens and none in front, as the script's " ".join gives them.
  void note(const std::string& token) { notes_ += notes_.empty() ? token : " " + token; }
  JsonWriter json_;
  std::string notes_;
};

// The same walk over what Python's json module read.
constexpr const char* JSON_WALK = R"(
import json, sys

def walk(value, out):
    if isinstance(value, dict):
        out.append("{")
        for key, member in value.items():
            out.append("k" + key.encode("utf-8").hex())
            walk(member, out)
        out.append("}")
    elif isinstance(value, list):
        out.append("[")
        for element in value:
            walk(element, out)
        out.append("]")
    elif isinstance(value, str):
        out.append("s" + value.encode("utf-8").hex())
    elif value is None:
        out.append("null")
    else:
        out.append("n" + str(value))

def show(record):
    out = []
    walk(record, out)
    print(" ".join(out))

text = open(sys.argv[2], "rb").read().decode("utf-8")
if sys.argv[1] == "lines":
    assert text.endswith("\n") and "\r" not in text
    for line in text.split("\n")[:-1]:
        show(json.loads(line))
else:
    for record in json.loads(text):
        show(record)
)";

// One record for each value, the value in a field, a key and a list.
std::string awkwardRecords(JsonLayout layout, std::string& notes) {
  return written([&](OutputSink& sink) {
    JsonRecords records(sink, layout);
    uint64_t ordinal = 0;
    for (const std::string& value : awkwardValues()) {
      NotedJson json(records.beginRecord());
      json.beginObject();
      json.key("ordinal");
      json.number(++ordinal);
      json.key("stamp");
      json.null();
      json.key("fields");
      json.beginObject();
      json.key("id");
      json.string(value);
      // The value goes through as a key too. The "!" keeps the key from being empty and from
      // equalling "id"; of two equal keys Python's dict would keep one, and the notes would no
      // longer match.
      json.key(value + "!");
      json.string(value);
      json.endObject();
      json.key("unmatched");
      json.beginArray();
      json.string(value);
      json.endArray();
      json.endObject();
      records.endRecord();
      // Appended, not assigned: a caller that compares the notes must pass an empty string. The jq
      // test passes one string twice and does not read it.
      notes += json.notes();
    }
    records.finish();
  });
}

TEST(ExportReadback, PythonsJsonReadsEveryRecordExactly) {
  if (!installed("python3")) GTEST_SKIP() << "no python3";
  TempFolder folder;
  folder.write("walk.py", bytesOf(JSON_WALK));
  for (JsonLayout layout : {JsonLayout::Lines, JsonLayout::Array}) {
    // Declared inside the loop so that each layout starts with empty notes. Both layouts must give
    // the same lines, though the script parses one line at a time for the first and the whole text
    // at once for the second.
    std::string notes;
    folder.write("records.json", bytesOf(awkwardRecords(layout, notes)));
    std::string mode = layout == JsonLayout::Lines ? "lines" : "array";
    EXPECT_EQ(runIn(folder, "python3 walk.py " + mode + " records.json"), notes) << mode;
  }
}

TEST(ExportReadback, JqParsesEveryLineAndGivesTheValuesBack) {
  if (!installed("jq")) GTEST_SKIP() << "no jq";
  TempFolder folder;
  std::string notes;
  std::string expected;
  // Each record gives its value twice, from the field and from the list, then a NUL: "plain"
  // becomes plainplain and the NUL. It is added as a char, since the literal "\0" would count as
  // an empty string and add nothing.
  for (const std::string& value : awkwardValues()) expected += value + value + '\0';
  folder.write("lines.jsonl", bytesOf(awkwardRecords(JsonLayout::Lines, notes)));
  folder.write("array.json", bytesOf(awkwardRecords(JsonLayout::Array, notes)));
  folder.write("lines.jq", bytesOf(R"(.fields.id, .unmatched[0], "\u0000")"));
  folder.write("array.jq", bytesOf(R"(.[] | .fields.id, .unmatched[0], "\u0000")"));
  EXPECT_EQ(runIn(folder, "jq -j -f lines.jq lines.jsonl"), expected);
  EXPECT_EQ(runIn(folder, "jq -j -f array.jq array.json"), expected);
}

// The mark is checked both ways, so one that is missing fails and so does one not asked for.
// newline="" hands line ends on untranslated, which keeps the CR in "one\r\ntwo", and strict=True
// makes bad quoting an error instead of a guess.
constexpr const char* CSV_READ = R"(
import csv, io, sys

delimiter, mark = sys.argv[1], sys.argv[2] == "bom"
data = open(sys.argv[3], "rb").read()
assert data.startswith(b"\xef\xbb\xbf") == mark
text = data.decode("utf-8-sig" if mark else "utf-8")
assert text.endswith("\r\n")
for row in csv.reader(io.StringIO(text, newline=""), delimiter=delimiter, strict=True):
    print(" ".join("c" + cell.encode("utf-8").hex() for cell in row))
)";

TEST(ExportReadback, PythonsCsvReadsEveryCellExactly) {
  if (!installed("python3")) GTEST_SKIP() << "no python3";
  TempFolder folder;
  folder.write("read.py", bytesOf(CSV_READ));
  struct {
    CsvStyle style;
    // The delimiter as a shell word, since it is pasted into a command line: a bare ; would end
    // the command there, and printf makes the tab.
    std::string delimiterWord;
  } styles[] = {{{',', false}, "','"},
                {{';', true}, "';'"},
                {{'\t', false}, "\"$(printf '\\t')\""},
                {{',', true, true}, "','"}};
  for (const auto& s : styles) {
    std::vector<std::vector<std::string>> rows = {{"ordinal", "Name", "City,St", "Comments"}};
    // The value stands both inside the row and at its end, where an unquoted line end or delimiter
    // would do different harm.
    for (const std::string& value : awkwardValues()) rows.push_back({"1", value, value + "x", value});
    // A lone empty cell must not come out as a blank line, which Python's reader takes for a row
    // without cells: it would print an empty line where "c" is expected.
    rows.push_back({""});
    std::string expected;
    std::string csv = written([&](OutputSink& sink) {
      CsvWriter writer(sink, s.style);
      for (const std::vector<std::string>& row : rows) {
        writer.row(row);
        std::string line;
        // The "c" makes an empty cell visible, and it also means line is no longer empty after the
        // first cell, so the blank is put before each later one.
        for (const std::string& cell : row) line += (line.empty() ? "c" : " c") + hexOf(cell);
        expected += line + "\n";
      }
    });
    folder.write("rows.csv", bytesOf(csv));
    std::string mark = s.style.byteOrderMark ? "bom" : "plain";
    EXPECT_EQ(runIn(folder, "python3 read.py " + s.delimiterWord + " " + mark + " rows.csv"), expected)
        << s.delimiterWord;
  }
}

}  // namespace
}  // namespace fv::test
