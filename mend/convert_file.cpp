#include "mend/convert_file.h"

#include <memory>
#include <string_view>

#include "common/compaction_journal.h"
#include "common/dos_date.h"
#include "common/format.h"
#include "common/record.h"
#include "common/template_def.h"
#include "mend/builtin_templates.h"
#include "mend/guarded_block.h"

namespace fv {
namespace {

constexpr uint16_t DB_PHONE_MESSAGE = 101;
constexpr uint16_t DB_NAME_ADDRESS = 102;
// A write that puts things right again is tried more than once: a fault
// that passes must not leave the file half converted.
constexpr int RECOVERY_ATTEMPTS = 3;

// The file at hand, as the messages name it.
struct Conversion {
  Conversion(Platform& s, File& f, const std::string& name) : sys(s), file(f), fileName(name) {}

  Platform& sys;
  File& file;
  const std::string& fileName;
  const char* conversionLabel = nullptr;
  const BuiltinTemplate* builtin = nullptr;
  RecordHeader header;
  FileHeader fileHeader;
  uint32_t formerLength = 0;
};

// "%s Folvex file \"%s\" (%s)" and its second line.
void report(Conversion& c, const char* outcome) {
  print(c.sys, "%s Folvex file \"%s\" (%s)", c.conversionLabel, c.fileName, c.fileHeader.name());
  print(c.sys, "%s", outcome);
}

// The converter's guarded blocks, as the template builder's allocator.
class GuardedAllocator final : public BlockAllocator {
 public:
  explicit GuardedAllocator(Platform& sys) : sys_(sys) {}
  uint8_t* allocateZeroed(uint16_t n) override { return allocGuardedOrReport(sys_, n); }

 private:
  Platform& sys_;
};

bool chooseTemplate(Conversion& c) {
  switch (c.fileHeader.dbType()) {
    case DB_NAME_ADDRESS:
      c.conversionLabel = "ADDRESS";
      c.builtin = &addressTemplate;
      return true;
    case DB_PHONE_MESSAGE:
      c.conversionLabel = "MESSAGES";
      c.builtin = &messagesTemplate;
      return true;
    default: return false;
  }
}

enum class StreamEnd { Exact, Damaged, Unreadable, NoEnd };

// Walks the record headers from offset 48, seeking over the bodies. A
// record appended behind a partial header or a body cut short would be
// glued onto the damage and unreadable.
StreamEnd walkStream(File& file) {
  int64_t end = file.seek(0, SeekOrigin::End);
  if (end < 0) return StreamEnd::NoEnd;
  int64_t position = FIRST_RECORD_OFFSET;
  while (position < end) {
    RecordHeader header;
    if (file.seek(position, SeekOrigin::Start) != position) return StreamEnd::Unreadable;
    int got = readRecordHeader(file, header);
    if (got < 0) return StreamEnd::Unreadable;
    if (got != static_cast<int>(RECORD_HEADER_SIZE)) return StreamEnd::Damaged;
    position += static_cast<int64_t>(RECORD_HEADER_SIZE) + header.length;
  }
  return position == end ? StreamEnd::Exact : StreamEnd::Damaged;
}

bool streamIsSound(Conversion& c) {
  switch (walkStream(c.file)) {
    case StreamEnd::Exact: return true;
    case StreamEnd::NoEnd: report(c, "\nWARNING: unable to find EOF\n"); return false;
    case StreamEnd::Unreadable: report(c, "\nWARNING: unable to read the records.\n"); return false;
    case StreamEnd::Damaged:
      report(c, "\nWARNING: file ends in a damaged record; clean it with fvsweep first.\n");
      return false;
  }
  return false;
}

// The date is read again behind the time: a conversion at midnight would
// otherwise stamp the old day with the new day's time.
void stampNow(Platform& sys, RecordHeader& header) {
  header.date = currentDate(sys);
  header.time = currentTime(sys);
  DosDate again = currentDate(sys);
  if (again != header.date) {
    header.date = again;
    header.time = currentTime(sys);
  }
}

bool writeWhole(File& file, const uint8_t* data, uint16_t n) {
  return file.write(data, n) == static_cast<int32_t>(n);
}

// A failed conversion leaves the file at its former length, whatever of
// the new record got there.
void cutBack(Conversion& c) {
  for (int attempt = 0; attempt < RECOVERY_ATTEMPTS; ++attempt)
    if (c.file.cut(c.formerLength)) return;
}

bool appendTemplateRecord(Conversion& c, const TemplateLayout& layout,
                          const TemplateWindow& window) {
  int64_t end = c.file.seek(0, SeekOrigin::End);
  if (end < 0) {
    report(c, "\nWARNING: unable to find EOF\n");
    return false;
  }
  c.formerLength = static_cast<uint32_t>(end);
  GuardedAllocator allocator(c.sys);
  std::span<uint8_t> body = buildTemplateDef(layout, window, allocator);
  if (body.empty()) {
    report(c, "\nWARNING: unable to allocate memory to create template.\n");
    return false;
  }
  RecordHeader header;
  header.kind = Template;
  header.length = static_cast<uint16_t>(body.size());
  stampNow(c.sys, header);
  bool written = writeRecordHeader(c.file, header) && writeWhole(c.file, body.data(), header.length);
  if (!written) {
    report(c, "\nERROR: unable to write template structure.\n");
    cutBack(c);
  }
  releaseGuarded(c.sys, body.data());
  return written;
}

bool writeHeaderRecord(Conversion& c, uint16_t dbType) {
  FileHeader fileHeader = c.fileHeader;
  fileHeader.setDbType(dbType);
  return c.file.seek(0, SeekOrigin::Start) == 0 && writeRecordHeader(c.file, c.header) &&
         c.file.write(fileHeader.bytes.data(), FILE_HEADER_SIZE) ==
             static_cast<int32_t>(FILE_HEADER_SIZE);
}

// A header record written short may already name the new type: the old one
// goes back, and the new record goes again, so that the file is as it was
// and never a template database without its template.
void undoConversion(Conversion& c) {
  for (int attempt = 0; attempt < RECOVERY_ATTEMPTS; ++attempt) {
    if (writeHeaderRecord(c, c.fileHeader.dbType())) {
      cutBack(c);
      return;
    }
  }
}

// True when the file has been converted; the caller tells it once the
// bytes have reached the file.
bool convertOpenFile(Conversion& c) {
  if (!readFileHeader(c.file, c.header, c.fileHeader) || !chooseTemplate(c)) {
    print(c.sys, "\"%s\" does not need any fixup.\n", c.fileName);
    return false;
  }
  if (!streamIsSound(c)) return false;
  if (!appendTemplateRecord(c, c.builtin->layout, c.builtin->window)) return false;
  // The header names the new type only once the whole record is there.
  if (!writeHeaderRecord(c, CONVERTED_DB_TYPE)) {
    undoConversion(c);
    report(c, "\nERROR: unable to fixup header\n");
    return false;
  }
  return true;
}

// A journal beside the file means that a compaction of it was stopped: the
// records behind the header are not a sound stream until the cleaner has
// finished it.
bool compactionPending(Platform& sys, const std::string& path) {
  OpenError error = OpenError::None;
  sys.openFile(journalPathFor(path), OpenMode::ReadOnly, error);
  return error != OpenError::Missing;
}

}  // namespace

void convertFile(Platform& sys, const MatchInfo& match) {
  OpenError error = OpenError::None;
  std::unique_ptr<File> file = sys.openFile(match.path, OpenMode::ReadWrite, error);
  if (error == OpenError::InUse) {
    print(sys, "\"%s\" is in use by another program; left alone.\n", match.name);
    return;
  }
  if (!file) {
    print(sys, "Couldn't open \"%s\"\n", match.name);
    return;
  }
  // Checked with the file held, so that no compaction can begin meanwhile.
  if (compactionPending(sys, match.path)) {
    print(sys, "\"%s\" has an unfinished compaction; run fvsweep on it first.\n", match.name);
    return;
  }
  Conversion c(sys, *file, match.name);
  bool converted = convertOpenFile(c);
  bool closed = file->close();
  if (converted) report(c, closed ? " has been converted.\n" : "\nERROR: unable to fixup header\n");
}

}  // namespace fv
