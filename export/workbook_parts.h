// The parts of a workbook other than its sheets: what each part of the
// package is, the relations that lead from the package to the workbook
// and from it to its sheets and styles, the workbook's list of sheets, and
// the styles (a plain font, and the bold one of the header rows, style 1).
// Sheet n (from 1) is the part xl/worksheets/sheet<n>.xml.
#pragma once

#include <span>
#include <string>

namespace fv {

std::string sheetPartName(size_t n);
std::string contentTypesXml(size_t sheets);
std::string packageRelationsXml();
// The sheets' names, UTF-8.
std::string workbookXml(std::span<const std::string> sheetNames);
std::string workbookRelationsXml(size_t sheets);
std::string stylesXml();

}  // namespace fv
