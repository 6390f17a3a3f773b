/*
 * Builds the small XML parts of the workbook package as strings, each from nothing but the number
 * of sheets or their names. The parts refer to each other by part name and by relation id, so the
 * numbering from 1 has to agree in all of them: sheet n is sheet<n>.xml, its relation is rId<n>,
 * and the styles take the id after the last sheet.
 */
#include "export/workbook_parts.h"

namespace fv {
namespace {

constexpr const char* XML_DECLARATION =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr const char* MAIN_NAMESPACE = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Serves twice: as the stem of every relation's type, and as the namespace bound to the prefix r
// in the workbook part.
constexpr const char* RELATIONS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* OFFICE_TYPE = "application/vnd.openxmlformats-officedocument.spreadsheetml.";

// A text in an attribute's double quotes.
std::string attribute(const std::string& text) {
  // Each character is replaced in one pass, so an ampersand that an escape brings in is not
  // escaped again: A&B<C becomes A&amp;B&lt;C.
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// The type is only the last piece of the type's URI. The target goes in unescaped, so it must hold
// no character that XML reserves; the names passed here are fixed text and digits.
std::string relation(size_t id, const std::string& type, const std::string& target) {
  return "<Relationship Id=\"rId" + std::to_string(id) + "\" Type=\"" + RELATIONS + "/" + type +
         "\" Target=\"" + target + "\"/>";
}

}  // namespace

std::string sheetPartName(size_t n) { return "xl/worksheets/sheet" + std::to_string(n) + ".xml"; }

std::string contentTypesXml(size_t sheets) {
  std::string xml = std::string(XML_DECLARATION) +
                    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                    "<Default Extension=\"rels\" "
                    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                    "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" +
                    OFFICE_TYPE + "sheet.main+xml\"/>";
  // A part name in the content types begins with a slash, while the same name as an archive entry
  // has none, so the slash is added here and not in sheetPartName.
  for (size_t n = 1; n <= sheets; ++n)
    xml += "<Override PartName=\"/" + sheetPartName(n) + "\" ContentType=\"" + OFFICE_TYPE +
           "worksheet+xml\"/>";
  return xml + "<Override PartName=\"/xl/styles.xml\" ContentType=\"" + OFFICE_TYPE +
         "styles+xml\"/></Types>";
}

std::string packageRelationsXml() {
  // The target is relative to the root of the package, hence the xl/ in front.
  return std::string(XML_DECLARATION) +
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
         relation(1, "officeDocument", "xl/workbook.xml") + "</Relationships>";
}

std::string workbookXml(std::span<const std::string> sheetNames) {
  std::string xml = std::string(XML_DECLARATION) + "<workbook xmlns=\"" + MAIN_NAMESPACE +
                    "\" xmlns:r=\"" + RELATIONS +
                    "\"><bookViews><workbookView/></bookViews><sheets>";
  for (size_t i = 0; i < sheetNames.size(); ++i) {
    // The id has to be the one that workbookRelationsXml gives the same sheet: the second name
    // gets rId2, which leads to worksheets/sheet2.xml.
    std::string n = std::to_string(i + 1);
    xml += "<sheet name=\"" + attribute(sheetNames[i]) + "\" sheetId=\"" + n + "\" r:id=\"rId" +
           n + "\"/>";
  }
  return xml + "</sheets></workbook>";
}

std::string workbookRelationsXml(size_t sheets) {
  std::string xml = std::string(XML_DECLARATION) +
                    "<Relationships "
                    "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  // These targets are relative to xl/, the folder of the workbook part, so sheetPartName, which
  // begins with that folder, does not fit here.
  for (size_t n = 1; n <= sheets; ++n)
    xml += relation(n, "worksheet", "worksheets/sheet" + std::to_string(n) + ".xml");
  // The id after the last sheet's cannot clash with one of theirs: with three sheets the styles
  // are rId4.
  return xml + relation(sheets + 1, "styles", "styles.xml") + "</Relationships>";
}

std::string stylesXml() {
  // Cells name a style by its place in cellXfs, and each xf names its font the same way, so the
  // order of both lists matters and the counts must follow any change. Spreadsheet programs
  // reserve the first two fills for none and gray125, which is why both stand here though no style
  // uses the second.
  return std::string(XML_DECLARATION) + "<styleSheet xmlns=\"" + MAIN_NAMESPACE +
         "\"><fonts count=\"2\">"
         "<font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
         "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
         "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
         "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
         "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
         "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
         "</cellStyleXfs><cellXfs count=\"2\">"
         "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
         "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>"
         "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>"
         "</cellStyles></styleSheet>";
}

}  // namespace fv
