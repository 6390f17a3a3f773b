// The exporter's output: JSON strings and values, the two JSON framings,
// RFC 4180 CSV, and the sinks that gather it into large writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/csv_writer.h"
#include "export/json_writer.h"
#include "export/output_sink.h"
#include "tests/support/export_string_sink.h"
#include "tests/support/fake_platform.h"
#include "tests/support/open_file.h"

namespace fv::test {
namespace {

TEST(JsonString, EscapesQuotesBackslashesAndControlCharacters) {
  struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"", R"("")"},
      {"plain / text", R"("plain / text")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"C:\\DB", R"("C:\\DB")"},
      {"\n\r\t", R"("\u000a\u000d\u0009")"},
      {std::string("a\0b", 3), R"("a\u0000b")"},
      {"\x01\x1f", R"("\u0001\u001f")"},
      // DEL and everything from 0x80 on are no control characters to JSON.
      {"\x7f", "\"\x7f\""},
      {"Café ¶ ☺", R"("Café ¶ ☺")"},
      {"\"\\\"", R"("\"\\\"")"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(written([&](OutputSink& sink) { writeJsonString(sink, c.in); }), c.out) << c.in;
}

// The string decoded as it goes out is the string decoded first, on every
// page and for every byte.
TEST(JsonString, DecodedAsItGoesOutAsIfDecodedFirst) {
  std::vector<uint8_t> everyByte;
  for (unsigned b = 0; b < 0x100; ++b) everyByte.push_back(static_cast<uint8_t>(b));
  for (CodePage page : {CodePage::Cp437, CodePage::Cp850, CodePage::Latin1, CodePage::Bytes}) {
    std::string utf8;
    appendUtf8(page, everyByte, utf8);
    StringSink decodedFirst, decodedOnTheWay;
    writeJsonString(decodedFirst, utf8);
    writeJsonString(decodedOnTheWay, page, everyByte);
    decodedFirst.finish();
    decodedOnTheWay.finish();
    EXPECT_EQ(decodedOnTheWay.text(), decodedFirst.text()) << static_cast<int>(page);
  }
}

// Plain text is looked at eight bytes at a time: every byte, at every place
// of a word and of the tail behind the last whole word, is found.
TEST(JsonString, EveryByteAtEveryPlaceOfPlainText) {
  for (unsigned b = 0; b < 0x100; ++b) {
    for (size_t at = 0; at < 19; ++at) {
      std::vector<uint8_t> text(19, 'a');
      text[at] = static_cast<uint8_t>(b);
      std::string utf8;
      appendUtf8(CodePage::Cp437, text, utf8);
      StringSink decodedFirst, decodedOnTheWay;
      writeJsonString(decodedFirst, utf8);
      writeJsonString(decodedOnTheWay, CodePage::Cp437, text);
      decodedFirst.finish();
      decodedOnTheWay.finish();
      ASSERT_EQ(decodedOnTheWay.text(), decodedFirst.text()) << "byte " << b << " at " << at;
    }
  }
}

// Texts with one byte of every value at every place, of lengths about one
// and two words and one and two lanes of sixteen: where the look for plain
// bytes, a word or a lane at a time with the last piece overlapping, could
// miss one.
std::vector<std::vector<uint8_t>> everyByteAtEveryPlace() {
  std::vector<std::vector<uint8_t>> texts;
  for (size_t length : {1, 7, 8, 9, 15, 16, 17, 31, 32, 33})
    for (unsigned b = 0; b < 0x100; ++b)
      for (size_t at = 0; at < length; ++at) {
        std::vector<uint8_t> text(length, 'a');
        text[at] = static_cast<uint8_t>(b);
        texts.push_back(text);
      }
  return texts;
}

// A value the writer is given in memory goes out as the text decoded first.
TEST(JsonWriter, StringsOfThePageAsIfDecodedFirst) {
  std::vector<std::vector<uint8_t>> texts = everyByteAtEveryPlace();
  for (CodePage page : {CodePage::Cp437, CodePage::Bytes}) {
    std::string decodedFirst = written([&](OutputSink& sink) {
      for (const std::vector<uint8_t>& text : texts) {
        std::string utf8;
        appendUtf8(page, text, utf8);
        writeJsonString(sink, utf8);
        sink.write(',');
      }
    });
    std::string onTheWay = written([&](OutputSink& sink) {
      JsonWriter json(sink);
      json.beginArray();
      for (const std::vector<uint8_t>& text : texts) json.string(page, text);
      json.endArray();
    });
    EXPECT_EQ(onTheWay, "[" + decodedFirst.substr(0, decodedFirst.size() - 1) + "]")
        << static_cast<int>(page);
  }
}

TEST(JsonWriter, PutsCommasAndColonsBetweenMembersAndElements) {
  std::string text = written([](OutputSink& sink) {
    JsonWriter json(sink);
    json.beginObject();
    json.key("ordinal");
    json.number(1);
    json.key("offset");
    json.number(4294967295u);
    json.key("stamp");
    json.null();
    json.key("fields");
    json.beginObject();
    json.key("id");
    json.string("0221");
    json.key("Name");
    json.string("A");
    json.endObject();
    json.key("unmatched");
    json.beginArray();
    json.beginObject();
    json.key("field");
    json.number(3);
    json.endObject();
    json.string("v");
    json.beginEncodedObject(R"({"field":4,"value":)");
    json.string("w");
    json.endObject();
    json.beginEncodedObject(R"({"field":5,"value":)");
    json.number(6);
    json.endObject();
    json.endArray();
    json.key("none");
    json.beginArray();
    json.endArray();
    json.key("empty");
    json.beginObject();
    json.endObject();
    json.endObject();
  });
  EXPECT_EQ(text,
            R"({"ordinal":1,"offset":4294967295,"stamp":null,"fields":{"id":"0221","Name":"A"},)"
            R"("unmatched":[{"field":3},"v",{"field":4,"value":"w"},{"field":5,"value":6}],)"
            R"("none":[],"empty":{}})");
}

std::string recordsOf(JsonLayout layout, int count) {
  return written([&](OutputSink& sink) {
    JsonRecords records(sink, layout);
    for (int i = 0; i < count; ++i) {
      JsonWriter json = records.beginRecord();
      json.beginObject();
      json.key("n");
      json.number(static_cast<uint64_t>(i));
      json.endObject();
      records.endRecord();
    }
    records.finish();
  });
}

TEST(JsonRecords, LinesEndEveryRecordAndTheArrayHoldsThemAll) {
  EXPECT_EQ(recordsOf(JsonLayout::Lines, 0), "");
  EXPECT_EQ(recordsOf(JsonLayout::Lines, 2), "{\"n\":0}\n{\"n\":1}\n");
  EXPECT_EQ(recordsOf(JsonLayout::Array, 0), "[]\n");
  EXPECT_EQ(recordsOf(JsonLayout::Array, 1), "[\n{\"n\":0}\n]\n");
  EXPECT_EQ(recordsOf(JsonLayout::Array, 2), "[\n{\"n\":0},\n{\"n\":1}\n]\n");
}

std::string csvCell(const std::string& value, char delimiter = ',') {
  return written([&](OutputSink& sink) {
    CsvWriter csv(sink, {delimiter, false});
    csv.cell("x");
    csv.cell(value);
    csv.endRow();
  });
}

TEST(CsvWriter, QuotesOnlyTheCellsThatNeedIt) {
  struct {
    std::string value;
    char delimiter;
    std::string row;
  } cases[] = {
      {"plain", ',', "x,plain\r\n"},
      {"", ',', "x,\r\n"},
      {"0221", ',', "x,0221\r\n"},
      {" padded ", ',', "x, padded \r\n"},
      {"a,b", ',', "x,\"a,b\"\r\n"},
      {"say \"hi\"", ',', "x,\"say \"\"hi\"\"\"\r\n"},
      {"\"", ',', "x,\"\"\"\"\r\n"},
      // Line ends inside a cell are kept as they are.
      {"one\r\ntwo", ',', "x,\"one\r\ntwo\"\r\n"},
      {"lf\n", ',', "x,\"lf\n\"\r\n"},
      {"cr\r", ',', "x,\"cr\r\"\r\n"},
      {"a;b", ',', "x,a;b\r\n"},
      {"a;b", ';', "x;\"a;b\"\r\n"},
      {"a,b", ';', "x;a,b\r\n"},
      {"a\tb", '\t', "x\t\"a\tb\"\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(csvCell(c.value, c.delimiter), c.row) << c.value;
}

TEST(CsvWriter, RowsEndInCrLfAndTheMarkComesOnceInFront) {
  std::vector<std::string> header{"ordinal", "Name"};
  std::vector<std::string> row{"1", "Ann"};
  auto csvOf = [&](bool mark) {
    return written([&](OutputSink& sink) {
      CsvWriter csv(sink, {',', mark});
      csv.row(header);
      csv.row(row);
    });
  };
  EXPECT_EQ(csvOf(false), "ordinal,Name\r\n1,Ann\r\n");
  EXPECT_EQ(csvOf(true), "\xEF\xBB\xBFordinal,Name\r\n1,Ann\r\n");
  EXPECT_EQ(written([](OutputSink& sink) { CsvWriter(sink, {',', true}); }), "\xEF\xBB\xBF");
}

TEST(CsvWriter, QuoteAllAndTheFormulaGuard) {
  auto rowOf = [](CsvStyle style, std::vector<std::string> cells) {
    return written([&](OutputSink& sink) { CsvWriter(sink, style).row(cells); });
  };
  const CsvStyle quoteAll{',', false, true, false};
  const CsvStyle guard{',', false, false, true};
  const CsvStyle both{',', false, true, true};
  struct {
    CsvStyle style;
    std::vector<std::string> cells;
    std::string row;
  } cases[] = {
      {quoteAll, {"1", "", "a\"b"}, "\"1\",\"\",\"a\"\"b\"\r\n"},
      {quoteAll, {""}, "\"\"\r\n"},
      {guard, {"=1+1", "+1", "-2", "@SUM(A1)", "\tx", "\rx", "a=b", "", "'"},
       "'=1+1,'+1,'-2,'@SUM(A1),'\tx,\"'\rx\",a=b,,'\r\n"},
      {guard, {"=HYPERLINK(\"x\")"}, "\"'=HYPERLINK(\"\"x\"\")\"\r\n"},
      {both, {"=1", "0221"}, "\"'=1\",\"0221\"\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(rowOf(c.style, c.cells), c.row) << c.cells[0];
}

// A cell of 8-bit text goes out as its UTF-8 would, in every style, with
// every delimiter and on every page.
TEST(CsvWriter, CellsOfThePageAsIfDecodedFirst) {
  std::vector<std::vector<uint8_t>> texts = everyByteAtEveryPlace();
  const CsvStyle styles[] = {{',', false}, {';', false, false, true}, {'\t', false, true, true}};
  for (const CsvStyle& style : styles) {
    for (CodePage page : {CodePage::Cp437, CodePage::Cp850, CodePage::Latin1, CodePage::Bytes}) {
      std::string decodedFirst = written([&](OutputSink& sink) {
        CsvWriter csv(sink, style);
        for (const std::vector<uint8_t>& text : texts) {
          std::string utf8;
          appendUtf8(page, text, utf8);
          csv.cell(utf8);
        }
      });
      std::string onTheWay = written([&](OutputSink& sink) {
        CsvWriter csv(sink, style);
        for (const std::vector<uint8_t>& text : texts) csv.cell(page, text);
      });
      EXPECT_EQ(onTheWay, decodedFirst) << style.delimiter << " " << static_cast<int>(page);
    }
  }
}

// A line of nothing is no row to a reader.
TEST(CsvWriter, ARowOfOneEmptyCellIsNoEmptyLine) {
  EXPECT_EQ(written([](OutputSink& sink) {
              CsvWriter csv(sink, {});
              csv.cell("");
              csv.endRow();
              csv.cell("");
              csv.cell("");
              csv.endRow();
            }),
            "\"\"\r\n,\r\n");
}

TEST(OutputSink, GathersSmallPiecesIntoLargeWrites) {
  StringSink sink;
  std::string piece(1000, 'p');
  for (int i = 0; i < 65; ++i) sink.write(piece);
  EXPECT_EQ(sink.emits(), 0);
  for (int i = 0; i < 2; ++i) sink.write(piece);
  EXPECT_EQ(sink.emits(), 1);
  // The write went out once the next piece no longer fitted beside it.
  EXPECT_GT(sink.text().size(), OutputSink::GATHER_SIZE - piece.size());
  sink.write('!');
  EXPECT_TRUE(sink.finish());
  EXPECT_EQ(sink.text(), std::string(67000, 'p') + "!");
}

TEST(OutputSink, StandardOutputGetsItAllAndIsFlushedAtTheEnd) {
  FakePlatform sys;
  StandardOutputSink sink(sys);
  sink.write("{}\n");
  EXPECT_EQ(sys.out(), "");
  EXPECT_TRUE(sink.finish());
  EXPECT_EQ(sys.out(), "{}\n");
  EXPECT_EQ(sys.flushes(), 1);
}

struct SinkFile {
  FakePlatform sys;
  std::unique_ptr<File> file;
  SinkFile() {
    sys.addFile("out.json", {});
    file = openFile(sys, "out.json", OpenMode::ReadWrite);
  }
  std::string contents() const {
    const Bytes& bytes = sys.file("out.json");
    return std::string(bytes.begin(), bytes.end());
  }
};

// A write that put down part of its bytes failed: the platform's layers
// go on by themselves until the system takes all of them or fails.
TEST(FileSink, AWriteThatPutsDownPartOfItsBytesFailsTheFinish) {
  SinkFile out;
  out.sys.failNth(FileOp::Write, 1);
  out.sys.setShortWriteBytes(5);
  FileSink sink(out.sys, *out.file, "out.json");
  sink.write("0123456789");
  EXPECT_FALSE(sink.finish());
  EXPECT_EQ(out.sys.countOf(FileOp::Write), 1);
}

TEST(FileSink, AFailedWriteFailsTheFinishAndDropsTheRest) {
  SinkFile out;
  out.sys.failNth(FileOp::Write, 1);
  FileSink sink(out.sys, *out.file, "out.json");
  sink.write(std::string(OutputSink::GATHER_SIZE, 'a'));
  EXPECT_TRUE(sink.failed());
  sink.write("later");
  EXPECT_FALSE(sink.finish());
  EXPECT_EQ(out.contents(), "");
  EXPECT_EQ(out.sys.countOf(FileOp::Write), 1);
}

}  // namespace
}  // namespace fv::test
