// The built fvexport writing vCards, read back by python3-vobject.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/format/dos_date.h"
#include "common/format/record.h"
#include "common/format/template_def.h"
#include "export/code_page.h"
#include "tests/support/content_lines_check.h"
#include "tests/support/external_reader.h"
#include "tests/support/fixture_writer.h"
#include "tests/support/run_tool.h"
#include "tests/support/sample_databases.h"
#include "tests/support/temp_folder.h"

namespace fv::test {
namespace {

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }
std::string textOf(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Expected values go through appendUtf8, the exporter's own decoding. The comparisons below
// therefore test escaping, folding and the splitting of names and addresses, but they would not
// notice a wrong entry in the code page itself.
std::string utf8(const std::string& cp437) {
  std::string out;
  appendUtf8(CodePage::Cp437, bytesOf(cp437), out);
  return out;
}

// Both ends are included. The counter is unsigned rather than a byte, so that a last of 0xFF ends
// the loop: a byte would wrap from 0xFF to 0 and never pass it.
std::string byteRange(unsigned first, unsigned last) {
  std::string s;
  for (unsigned b = first; b <= last; ++b) s += static_cast<char>(b);
  return s;
}

ToolRun exportIn(const TempFolder& folder, const std::vector<std::string>& args) {
  return runTool(FVEXPORT_PATH, args, folder.path());
}

// Every value of every card, one "name hex" line each, as vobject parses them.
constexpr const char* DUMP_CARDS = R"(
import sys, vobject
text = open(sys.argv[1], encoding="utf-8", newline="").read()
def put(name, value):
    print(name, value.encode("utf-8").hex())
for card in vobject.readComponents(text):
    put("version", card.version.value)
    put("fn", card.fn.value)
    n = card.n.value
    for part in ("family", "given", "additional"):
        put("n." + part, n.__dict__[part] if isinstance(n.__dict__[part], str) else " ".join(n.__dict__[part]))
    for org in card.contents.get("org", []):
        put("org", ";".join(org.value))
    for adr in card.contents.get("adr", []):
        a = adr.value
        for part in ("street", "city", "region", "code"):
            put("adr." + part, getattr(a, part))
    for label in card.contents.get("label", []):
        put("label", label.value)
    for tel in card.contents.get("tel", []):
        put("tel." + ",".join(tel.params["TYPE"]), tel.value)
    for note in card.contents.get("note", []):
        put("note", note.value)
    for rev in card.contents.get("rev", []):
        put("rev", rev.value)
    put("uid", card.uid.value)
)";

// One line of the dump script's output. Tests compare these by position, so the order in which the
// script prints properties is part of what is expected.
struct Expected {
  std::string name;
  std::string value;  // UTF-8
};

// A card of every hard case: the code page's letters, the characters the
// format reserves, line breaks, three phone types and a 1023-byte note.
struct HardCard {
  // The name must split back into these parts, so family holds no comma and given no space. Given
  // ends in a backslash, which puts an escaped backslash right before the semicolon that separates
  // the parts of N. Further brings a semicolon of its own, which must not be taken for a
  // separator.
  std::string family = byteRange(0x80, 0x8F);
  std::string given = byteRange(0x90, 0x9A) + "\\";
  std::string further = "Q.; " + byteRange(0xA0, 0xA5);
  std::string company = "A;B,C\\D " + byteRange(0x80, 0xFF);
  // The hex escape ends after 82 because "t" is no hex digit. A letter from a to f in its place
  // would be read as part of the escape.
  std::string street = "12 Mill Lane\r\nFlat 3, \x82tage 2";
  // Two commas show where the split falls: only the last one parts city from region, giving
  // "Springfield, Ill" and "IL".
  std::string cityState = "Springfield, Ill,IL";
  // The repeated piece is 30 bytes long, so 35 of them make 1050, and the cut to 1023 leaves 34
  // whole pieces and "Not". The cut thus falls outside a CR LF pair; a lone CR at the end would be
  // missed by noBreaks in expected().
  std::string note = [] {
    std::string n;
    while (n.size() < 1023) n += "Note, with; back\\slash\r\nand \x82 ";
    n.resize(1023);
    return n;
  }();

  std::string person() const { return family + ", " + given + " " + further; }

  Bytes body() const {
    // The fields are not in numeric order: the note, 11, follows the phones. Fields 7 to 10 give
    // one phone with all its parts, "0221 555-1234 ext. 12"; the second phone has no 28-like area
    // part and the third no extension. Field 40 belongs to no property and must come back as a
    // line at the end of the note.
    return concat({fieldValue(1, person()), fieldValue(2, company), fieldValue(3, street),
                   fieldValue(4, cityState), fieldValue(5, "62701"), fieldValue(7, "Home"),
                   fieldValue(8, "0221"), fieldValue(9, "555-1234"), fieldValue(10, "12"),
                   fieldValue(23, "Office"), fieldValue(25, "555-9876"), fieldValue(27, "Data"),
                   fieldValue(28, "0611"), fieldValue(29, "555-0000"), fieldValue(11, note),
                   fieldValue(40, "stray"), Bytes{0}});
  }

  // Lists the values in the order the dump script prints them, with uid last, because the test
  // compares index by index and treats the last entry apart.
  std::vector<Expected> expected(const std::string& uid) const {
    // A CR LF in the database comes back from the card as a single LF. Each replacement removes
    // the pair it found, so searching again from the start comes to an end.
    auto noBreaks = [](std::string s) {
      for (size_t at; (at = s.find("\r\n")) != std::string::npos;) s.replace(at, 2, "\n");
      return s;
    };
    // The label keeps the city field undivided, "Springfield, Ill,IL", while adr.city and
    // adr.region hold its two halves. The rev value is the record's date and time, 1 May 1994 at
    // 12:00:00.
    return {
        {"version", "3.0"},
        {"fn", utf8(person())},
        {"n.family", utf8(family)},
        {"n.given", utf8(given)},
        {"n.additional", utf8(further)},
        {"org", utf8(company)},
        {"adr.street", utf8(noBreaks(street))},
        {"adr.city", "Springfield, Ill"},
        {"adr.region", "IL"},
        {"adr.code", "62701"},
        {"label", utf8(noBreaks(street)) + "\nSpringfield, Ill,IL 62701"},
        {"tel.HOME", "0221 555-1234 ext. 12"},
        {"tel.WORK", "555-9876"},
        {"tel.MODEM", "0611 555-0000"},
        {"note", utf8(noBreaks(note)) + "\nfield 40: stray"},
        {"rev", "19940501T120000"},
        {"uid", uid},
    };
  }
};

// Runs dump.py, which the caller must have written to the folder first, and turns each "name hex"
// line back into a pair. Hex keeps line breaks inside a value from being taken for the end of a
// dump line.
std::vector<Expected> parsedBack(const TempFolder& folder, const std::string& file) {
  std::vector<Expected> parsed;
  std::string out = runIn(folder, std::string(DEBIAN_PYTHON) + " dump.py " + file);
  size_t start = 0;
  for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = out.substr(start, end - start);
    // The script prints the space even when the value is empty, so "adr.region " gives the name
    // and an empty hex string, and the loop below leaves value empty.
    size_t space = line.find(' ');
    std::string hex = line.substr(space + 1), value;
    // Takes two digits at a time: "4c" becomes 76, the letter L. Bytes from 0x80 on go through int
    // to char, so UTF-8 sequences come out unchanged.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
      value += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    parsed.push_back({line.substr(0, space), value});
  }
  return parsed;
}

TEST(VcardExport, VobjectGivesBackEveryValueByteForByte) {
  if (!pythonHas("vobject")) GTEST_SKIP() << "no python3-vobject";
  HardCard hard;
  TempFolder folder;
  folder.write("BOOK.FVD", FixtureWriter(NameAndAddress, "FRIENDS")
                               .record({Base, hard.body(), 7, packDate(1994, 5, 1), packTime(12, 0, 0)})
                               .bytes());
  folder.write("dump.py", bytesOf(DUMP_CARDS));
  ToolRun run = exportIn(folder, {"-f", "vcard", "-o", "BOOK.vcf", "BOOK.FVD"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The rules on physical lines are checked on the raw file, since a parser unfolds the lines and
  // their lengths can no longer be seen in what it returns.
  expectContentLineRules(textOf(folder.read("BOOK.vcf")));
  std::vector<Expected> parsed = parsedBack(folder, "BOOK.vcf");
  // The uid is not known beforehand, so it is left empty here. The loop stops one short of the
  // end, and the uid is checked by its beginning and end instead.
  std::vector<Expected> expected = hard.expected("");
  // Fatal on a mismatch, because the loop indexes both lists by the length of one.
  ASSERT_EQ(parsed.size(), expected.size());
  for (size_t i = 0; i + 1 < expected.size(); ++i) {
    EXPECT_EQ(parsed[i].name, expected[i].name);
    // Compared as hex so that a failure shows the differing bytes, which may not be printable.
    EXPECT_EQ(hexOf(parsed[i].value), hexOf(expected[i].value)) << expected[i].name;
  }
  EXPECT_TRUE(parsed.back().value.starts_with("fvd-") && parsed.back().value.ends_with("-7-1"))
      << parsed.back().value;
}

// The other names: no comma, a company alone, no stamp; and version 4.0's
// phone types and no LABEL.
TEST(VcardExport, NamesWithoutACommaCompaniesAloneAndVersionFour) {
  if (!pythonHas("vobject")) GTEST_SKIP() << "no python3-vobject";
  TempFolder folder;
  // Without a comma the last word is the family name, the first the given name and what lies
  // between the additional one. "Leeds" has no comma either and is all city. Both records have a
  // zero date and time, and so no rev appears in the lists below.
  folder.write("BOOK.FVD",
               FixtureWriter(NameAndAddress, "FRIENDS")
                   .record({Base, concat({fieldValue(1, "Bob Q. Jones"), fieldValue(27, "Data"),
                                          fieldValue(29, "555-0000"), fieldValue(4, "Leeds"), Bytes{0}}),
                            1, 0, 0})
                   .record({Base, concat({fieldValue(2, "Acme"), Bytes{0}}), 2, 0, 0})
                   .bytes());
  folder.write("dump.py", bytesOf(DUMP_CARDS));
  // The database is named without its extension, and BOOK.FVD must still be found.
  ASSERT_EQ(exportIn(folder, {"-f", "vcard", "-o", "3.vcf", "BOOK"}).status, 0);
  ASSERT_EQ(exportIn(folder, {"-f", "vcard", "--vcard-version", "4.0", "-o", "4.vcf", "BOOK"}).status, 0);
  // A card with only a company takes it as fn and leaves all parts of n empty. The trailing spaces
  // in these lines are empty values, as name and value are joined by a space.
  struct {
    std::string file;
    std::vector<std::string> lines;
  } cases[] = {
      {"3.vcf",
       {"version 3.0", "fn Bob Q. Jones", "n.family Jones", "n.given Bob", "n.additional Q.",
        "adr.street ", "adr.city Leeds", "adr.region ", "adr.code ", "label Leeds", "tel.MODEM 555-0000",
        "version 3.0", "fn Acme", "n.family ", "n.given ", "n.additional ", "org Acme"}},
      {"4.vcf",
       {"version 4.0", "fn Bob Q. Jones", "n.family Jones", "n.given Bob", "n.additional Q.",
        "adr.street ", "adr.city Leeds", "adr.region ", "adr.code ", "tel.x-data 555-0000",
        "version 4.0", "fn Acme", "n.family ", "n.given ", "n.additional ", "org Acme"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines;
    for (const Expected& e : parsedBack(folder, c.file))
      if (e.name != "uid") lines.push_back(e.name + " " + e.value);
    EXPECT_EQ(lines, c.lines) << c.file;
  }
}

TEST(VcardExport, AnAddressBookAndItsConversionGiveTheSameCards) {
  TempFolder folder;
  for (const SampleFile& sample : sampleDatabases()) folder.write(sample.name, sample.bytes);
  ToolRun old = exportIn(folder, {"-f", "vcard", "ADDRESS.FVD"});
  ToolRun converted = exportIn(folder, {"-f", "vcard", "ADDRCONV.FVD"});
  EXPECT_EQ(old.status, 0) << old.err;
  EXPECT_EQ(converted.status, 0) << converted.err;
  EXPECT_EQ(old.out, converted.out);
  EXPECT_NE(old.out.find("FN:Smith\\, Ann\r\nN:Smith;Ann;;;\r\n"), std::string::npos) << old.out;
  // The walk stops at the cut record: the cards before it, status 1.
  ToolRun damaged = exportIn(folder, {"-f", "vcard", "DAMAGED.FVD"});
  EXPECT_EQ(damaged.status, 1);
  EXPECT_TRUE(old.out.starts_with(damaged.out));
  // Needed beside the prefix check above, which empty output would pass as well: at least one
  // whole card must have come out before the cut.
  EXPECT_NE(damaged.out.find("END:VCARD\r\n"), std::string::npos);
  EXPECT_NE(damaged.err.find("cut short"), std::string::npos) << damaged.err;
}

TEST(VcardExport, OtherDatabasesAreRefused) {
  TempFolder folder;
  for (const SampleFile& sample : sampleDatabases()) folder.write(sample.name, sample.bytes);
  struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"-f", "vcard", "CALENDAR.FVD"}, "fvexport: CALENDAR.FVD: is no name-and-address or form database (type 123)"},
      {{"-f", "vcard", "MESSAGES.FVD"}, "fvexport: MESSAGES.FVD: is no name-and-address or form database (type 101)"},
      {{"--vcard-version", "4.0", "ADDRESS.FVD"}, "fvexport: --vcard-version works with vCard output only"},
      {{"-f", "vcard", "--vcard-version", "2.1", "ADDRESS.FVD"}, "fvexport: unknown vCard version '2.1'"},
  };
  // A refusal must come before any output, with status 2, unlike the damaged file's status 1. Only
  // the start of the message is compared, so text may follow it.
  for (const auto& c : cases) {
    ToolRun run = exportIn(folder, c.args);
    EXPECT_EQ(run.status, 2) << c.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with(c.err)) << run.err;
  }
}

}  // namespace
}  // namespace fv::test

namespace fv::test {
namespace {

// A form of the user's own whose fields are named, as a card's columns.
constexpr MenuItem ANY_HELP[] = {{"", "help"}};
constexpr FieldDesc namedField(int16_t id, const char* name) {
  return {FieldKind::Input, id, 0, id, 10, 30, 1, ANY_HELP, 1, nullptr, name};
}
// Every name but "Joined" is one the automatic map knows. "Joined" finds no property and must end
// up in the note, under its column name.
constexpr FieldDesc CLUB_FIELDS[] = {
    namedField(1, "Member name"), namedField(2, "Company"), namedField(3, "Street"),
    namedField(4, "City"),        namedField(5, "Zip code"), namedField(6, "Phone"),
    namedField(7, "Fax"),         namedField(8, "E-Mail"),  namedField(9, "Joined"),
};
// The 9 is the number of entries in CLUB_FIELDS and has to change with them.
constexpr TemplateLayout CLUB_LAYOUT{{-2, UserDefinedTemplate, 0}, 9, CLUB_FIELDS, {}};
constexpr TemplateWindow CLUB_WINDOW{{0, 5, 10}, 12, 42, {12, 42, 1, 0}};

// The template record comes first and carries the column names; the field numbers in the record
// after it are the ids given in CLUB_FIELDS.
Bytes clubBook() {
  return FixtureWriter(UserDefinedTemplate, "CLUB")
      .record({Template, templateDefBytes(CLUB_LAYOUT, CLUB_WINDOW), 0, 0, 0})
      .record({Base,
               concat({fieldValue(1, "Ann Smith"), fieldValue(2, "Mill; Co"), fieldValue(3, "12 Mill Lane"),
                       fieldValue(4, "Leeds"), fieldValue(5, "LS1"), fieldValue(6, "0113 555"),
                       fieldValue(7, "0113 556"), fieldValue(8, "ann@example.org"),
                       fieldValue(9, "1990"), Bytes{0}}),
               1, packDate(1994, 5, 1), packTime(12, 0, 0)})
      .bytes();
}

TEST(VcardExport, AUserFormGoesByTheMapItsColumnNamesGiveOrByAMapFile) {
  if (!pythonHas("vobject")) GTEST_SKIP() << "no python3-vobject";
  TempFolder folder;
  folder.write("CLUB.FVD", clubBook());
  folder.write("dump.py", bytesOf(DUMP_CARDS));
  // The empty third place in the ADR line is the region, for which the form has no column; without
  // it the zip code would move into the region's place.
  ToolRun shown = exportIn(folder, {"-f", "vcard", "--show-map", "CLUB.FVD"});
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out,
            "# CLUB.FVD\n"
            "# PROPERTY = column[, column]; the columns: \"Member name\" \"Company\" \"Street\" "
            "\"City\" \"Zip code\" \"Phone\" \"Fax\" \"E-Mail\" \"Joined\"\n"
            "FN = Member name\nORG = Company\nTEL;TYPE=VOICE = Phone\nTEL;TYPE=FAX = Fax\n"
            "EMAIL = E-Mail\nADR = Street, City, , Zip code\n");
  // The map shown is the map used; an edited one moves the values.
  folder.write("shown.map", bytesOf(shown.out));
  // The edited map tries several things at once: a comment line, a property in lower case, N
  // without FN, and two columns for one phone, which are joined by a space. The note takes its
  // mapped columns in the map's order, Joined before Company, and then the columns no property
  // uses, in the form's order.
  folder.write("edited.map", bytesOf("# mine\nN = Member name\nTEL;TYPE=WORK = Phone, Fax\n"
                                     "note = Joined, Company\n"));
  ToolRun automatic = exportIn(folder, {"-f", "vcard", "-o", "auto.vcf", "CLUB.FVD"});
  ToolRun mapped = exportIn(folder, {"-f", "vcard", "--map", "shown.map", "-o", "shown.vcf", "CLUB.FVD"});
  ToolRun edited = exportIn(folder, {"-f", "vcard", "--map", "edited.map", "-o", "edited.vcf", "CLUB.FVD"});
  EXPECT_EQ(automatic.status + mapped.status + edited.status, 0) << automatic.err << mapped.err << edited.err;
  // The whole files are compared, uid included, so the uid must not depend on the run or on where
  // the map came from.
  EXPECT_EQ(folder.read("auto.vcf"), folder.read("shown.vcf"));
  // The address made from a map brings no label, unlike the one from an address book in version
  // 3.0.
  struct {
    std::string file;
    std::vector<std::string> lines;
  } cases[] = {
      {"auto.vcf",
       {"version 3.0", "fn Ann Smith", "n.family Smith", "n.given Ann", "n.additional ",
        "org Mill; Co", "adr.street 12 Mill Lane", "adr.city Leeds", "adr.region ", "adr.code LS1",
        "tel.VOICE 0113 555", "tel.FAX 0113 556", "note Joined: 1990", "rev 19940501T120000"}},
      {"edited.vcf",
       {"version 3.0", "fn Ann Smith", "n.family Smith", "n.given Ann", "n.additional ",
        "tel.WORK 0113 555 0113 556", "note Joined: 1990\nCompany: Mill; Co\nStreet: 12 Mill Lane\nCity: Leeds\n"
        "Zip code: LS1\nE-Mail: ann@example.org",
        "rev 19940501T120000"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines;
    for (const Expected& e : parsedBack(folder, c.file))
      if (e.name != "uid") lines.push_back(e.name + " " + e.value);
    EXPECT_EQ(lines, c.lines) << c.file;
  }
}

TEST(VcardExport, AMapThatDoesNotFitIsRefusedWithItsReason) {
  TempFolder folder;
  folder.write("CLUB.FVD", clubBook());
  // This map is well formed and fails only against the columns of CLUB.FVD, so the message names
  // the database. The next two fail on their own and are reported by map file and line.
  folder.write("column.map", bytesOf("FN = Member name\nEMAIL = Mail\n"));
  folder.write("property.map", bytesOf("FN = Member name\n\nBIRTHDAY = Joined\n"));
  folder.write("syntax.map", bytesOf("FN: Member name\n"));
  // The file none.map is deliberately not written above; it stands for a map that cannot be
  // opened.
  struct {
    std::string map;
    std::string err;
  } cases[] = {
      {"column.map", "fvexport: CLUB.FVD: the map's EMAIL names no column \"Mail\"; the columns are: \"Member name\""},
      {"property.map", "fvexport: property.map: line 3: unknown property 'BIRTHDAY' (FN, N, ORG"},
      {"syntax.map", "fvexport: syntax.map: line 1 is no \"PROPERTY = column[, column]\""},
      {"none.map", "fvexport: none.map: cannot be opened"},
  };
  for (const auto& c : cases) {
    ToolRun run = exportIn(folder, {"-f", "vcard", "--map", c.map, "CLUB.FVD"});
    EXPECT_EQ(run.status, 2) << c.map;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with(c.err)) << run.err;
  }
}

}  // namespace
}  // namespace fv::test
