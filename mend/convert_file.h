// The converter's work on one file: a name-and-address or phone-message
// database gets the template record of its built-in form appended and is
// then marked a user-defined template database.
#pragma once

#include "common/format/record.h"
#include "common/platform/platform.h"

namespace fv {

constexpr DbType CONVERTED_DB_TYPE = UserDefinedTemplate;

// Everything it has to say it prints. The match's bare name is what the
// messages print; the file is opened by its path inside the folder that
// was searched. A file that a stopped conversion left with its template
// record, or part of it, at the end is taken up where that one stopped.
void convertFile(Platform& sys, const MatchInfo& match);

}  // namespace fv
