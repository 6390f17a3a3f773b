/*
 * Writes one card per record into the sink, line by line through lines_. beginFile has to come
 * first for each file, as it sets the UID lead and the mapper that record then uses. When the map
 * is to be shown, beginFile writes it as text and record puts out nothing.
 */
#include "export/vcard_writer.h"

#include <algorithm>

#include "export/record_text.h"
#include "export/record_uid.h"

namespace fv {

namespace {

// REV: the stamp's YYYY-MM-DDTHH:MM:SS in the basic form, YYYYMMDDTHHMMSS.
void writeRev(ContentLines& lines, const IsoStamp& stamp) {
  std::string_view iso = stamp.text();
  // Dropping characters can only shorten the text, so SIZE is enough as long as text() is no
  // longer than that: 2024-05-06T07:08:09 becomes 20240506T070809.
  char basic[IsoStamp::SIZE];
  char* end =
      std::remove_copy_if(iso.begin(), iso.end(), basic, [](char c) { return c == '-' || c == ':'; });
  lines.line("REV", std::string_view(basic, static_cast<size_t>(end - basic)));
}

}  // namespace

bool VcardWriter::beginFile(const ExportedFile& file, std::string& reason) {
  if (file.dbType != NameAndAddress && file.dbType != UserDefinedTemplate) {
    reason = "is no name-and-address or form database (type " +
             std::to_string(static_cast<int>(file.dbType)) + "); -f vcard exports types 102 and 104";
    return false;
  }
  uidLead_ = uidLead(file.databaseName);
  return chooseMapper(file, reason);
}

// The map of --map, else the address form's own mapping, else the one the
// columns' names give.
bool VcardWriter::chooseMapper(const ExportedFile& file, std::string& reason) {
  // A map given by the caller wins even over the built-in form. Without one, file.form is
  // dereferenced here and must be set.
  if (!map_ && isAddressForm(*file.form)) {
    if (showMap_) sink_.write("# " + file.name + ": the built-in address form, mapped as fvexport(1) says\n");
    mapper_ = std::make_unique<AddressCardMapper>(*file.form, file.columns, page_, version_);
    return true;
  }
  std::vector<MapLine> lines = map_ ? *map_ : automaticMap(file.columns, page_);
  if (showMap_) sink_.write("# " + file.name + "\n" + mapFileText(lines, file.columns, page_));
  auto mapper = std::make_unique<MappedCardMapper>();
  // mapper_ is replaced only once the binding has succeeded; on failure it still holds what it
  // held before.
  if (!mapper->bind(lines, file.columns, page_, reason)) return false;
  mapper_ = std::move(mapper);
  return true;
}

bool VcardWriter::record(const ExportedRecord& r) {
  // A skipped record returns true so that the export goes on; only a failed sink gives false.
  if (showMap_ || r.fields == nullptr || r.damaged) return true;
  lines_.line("BEGIN", "VCARD");
  lines_.line("VERSION", version_ == VcardVersion::V3 ? "3.0" : "4.0");
  mapper_->write(*r.fields, lines_);
  if (r.stamp) writeRev(lines_, *r.stamp);
  writeUid(lines_, uidLead_, r.id, r.ordinal);
  lines_.line("END", "VCARD");
  return !sink_.failed();
}

}  // namespace fv
