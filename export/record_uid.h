// The UID of a card or an event: the same on every export of the same
// record, so that a second import updates what the first made instead of
// doubling it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "export/text_lines.h"

namespace fv {

// The UID's lead for a database: "fvd-" and its name's CRC-32, so that the
// UID holds nothing a reader must unescape.
std::string uidLead(std::string_view databaseName);

// UID:<lead><id>-<ordinal>
void writeUid(ContentLines& lines, std::string_view lead, uint32_t id, uint32_t ordinal);

}  // namespace fv
