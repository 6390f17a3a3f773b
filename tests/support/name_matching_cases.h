// Names on which the directory search of Windows itself (a pattern handed
// to FindFirstFile) and the old platform's rules part ways, and what the
// tools' search gives for them: the same on every platform.
#pragma once

namespace fv::test {

struct NameMatchingCase {
  const char* pattern;
  const char* name;
  bool toolsMatch;    // the host platform's search, POSIX or Win32
  bool windowsMatch;  // FindFirstFile with the pattern itself
  bool throughAlias;  // Windows matches the 8.3 alias, where the volume makes one
  const char* why;
};

inline constexpr NameMatchingCase NAME_MATCHING_CASES[] = {
    {"*.FVD", "DATA.FVDX", false, true, true,
     "Windows also matches the 8.3 alias (DATA~1.FVD), whose extension is cut to 3 "
     "characters; the tools keep the old rule, under which the whole name must match, so that "
     "a backup such as DATA.FVDOLD is never compacted or converted in place"},
    {"*.FVD", "NOTES.FVD~", false, true, true,
     "the same through the alias: an editor's backup copy is left alone"},
    {"*.fvd", "Data.FvD", true, true, false, "both match without regard to case"},
    {"*.*", "README", true, true, false, "both let \"*.*\" match a name without an extension"},
    {"DATA.*", "DATA", true, true, false, "both let \".*\" match a missing extension"},
    {"*.fvd", "long name.fvd", true, true, false, "both take long names with blanks"},
};

}  // namespace fv::test
