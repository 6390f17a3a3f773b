// The exporter's work on one database file: find its form, then hand every
// record to the writer, saying each case of damage with its offset. The
// file is opened read-only and never written.
#pragma once

#include "common/platform/platform.h"
#include "export/command_line.h"
#include "export/exported_record.h"
#include "export/messages.h"

namespace fv {

// False when the file was not exported at all (it could not be opened, is
// no database file, its columns were refused) or the output is gone.
bool exportFile(Platform& sys, const ExportOptions& options, const MatchInfo& match,
                RecordWriter& writer, Messages& messages);

// The columns -F asks for, as indexes into out.columns in the order asked,
// and the record's own columns to write: those the file has, the contents
// column alone with --no-meta, or only those named when -F names any;
// false when a name is no column, with the message in error.
bool chooseColumns(ExportedFile& out, const ExportOptions& options, std::string& error);

}  // namespace fv
