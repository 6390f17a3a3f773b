/*
 * Builds a record's UID from a checksum of the database's name, the record's id and its ordinal.
 */
#include "export/record_uid.h"

#include <cstdio>

#include "common/format/crc32.h"
#include "export/record_text.h"

namespace fv {

std::string uidLead(std::string_view databaseName) {
  char lead[16];
  // Zero padding fixes the lead at 13 characters, so with the ending zero it takes 14 of the 16.
  std::snprintf(lead, sizeof lead, "fvd-%08x-", static_cast<unsigned>(crc32(bytesOf(databaseName))));
  return lead;
}

void writeUid(ContentLines& lines, std::string_view lead, uint32_t id, uint32_t ordinal) {
  lines.begin("UID");
  lines.raw(lead);
  lines.number(id);
  lines.raw("-");
  lines.number(ordinal);
  lines.end();
}

}  // namespace fv
