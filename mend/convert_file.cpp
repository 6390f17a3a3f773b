#include "mend/convert_file.h"

#include <array>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "common/format/builtin_templates.h"
#include "common/format/compaction_journal.h"
#include "common/format/dos_date.h"
#include "common/format/record.h"
#include "common/format/record_cursor.h"
#include "common/format/template_def.h"
#include "common/platform/retry.h"
#include "common/text/format.h"
#include "mend/guarded_block.h"
#include "mend/template_remains.h"

namespace fv {
namespace {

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
  // The bytes of a stopped conversion's record that were cut off.
  uint32_t cutBytes = 0;
};

// "%s Folvex file \"%s\" (%s)" and its second line; then, once, what was
// cut off the file's end, whatever became of the conversion after it.
void report(Conversion& c, const char* outcome) {
  print(c.sys, "%s Folvex file \"%s\" (%s)", c.conversionLabel, c.fileName, c.fileHeader.name());
  print(c.sys, "%s", outcome);
  if (c.cutBytes > 0)
    print(c.sys, "NOTE: %lu bytes at the end, left by a conversion that was stopped, were cut off.\n",
          c.cutBytes);
  c.cutBytes = 0;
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
    case NameAndAddress:
      c.conversionLabel = "ADDRESS";
      c.builtin = &addressTemplate;
      return true;
    case PhoneMessage:
      c.conversionLabel = "MESSAGES";
      c.builtin = &messagesTemplate;
      return true;
    default: return false;
  }
}

enum class StreamEnd { Exact, Damaged, Unreadable, NoEnd };

struct StreamWalk {
  StreamEnd end = StreamEnd::NoEnd;
  int64_t length = 0;
  // Where the records begin that begin in the file's last `window` bytes:
  // a conversion that was stopped left its record behind one of them.
  std::vector<int64_t> lateStarts;
};

// Walks the record headers from offset 48, seeking over the bodies. A
// record appended behind a partial header or a body cut short would be
// glued onto the damage and unreadable.
StreamWalk walkStream(File& file, uint32_t window) {
  StreamWalk walk;
  walk.length = file.seek(0, SeekOrigin::End);
  if (walk.length < 0) return walk;
  RecordCursor cursor(file, walk.length);
  for (;;) {
    int64_t position = cursor.nextPosition();
    if (position < walk.length && walk.length - position <= window) walk.lateStarts.push_back(position);
    switch (cursor.next()) {
      case StreamStep::Record: break;
      case StreamStep::End: walk.end = StreamEnd::Exact; return walk;
      case StreamStep::PartialHeader:
      case StreamStep::BodyCutShort: walk.end = StreamEnd::Damaged; return walk;
      case StreamStep::SeekFailed:
      case StreamStep::ReadFailed: walk.end = StreamEnd::Unreadable; return walk;
    }
  }
}

bool walkIsReadable(Conversion& c, const StreamWalk& walk) {
  switch (walk.end) {
    case StreamEnd::Exact:
    case StreamEnd::Damaged: return true;
    case StreamEnd::NoEnd: report(c, "\nWARNING: unable to find EOF\n"); return false;
    case StreamEnd::Unreadable: report(c, "\nWARNING: unable to read the records.\n"); return false;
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

// The body of the new record, in its guarded block from the moment it is
// built until it is released, on every path.
class TemplateBody {
 public:
  TemplateBody(Platform& sys, std::span<uint8_t> bytes) : sys_(sys), bytes_(bytes) {}
  ~TemplateBody() {
    if (!bytes_.empty()) releaseGuarded(sys_, bytes_.data());
  }
  TemplateBody(const TemplateBody&) = delete;
  TemplateBody& operator=(const TemplateBody&) = delete;
  std::span<const uint8_t> bytes() const { return bytes_; }

 private:
  Platform& sys_;
  std::span<uint8_t> bytes_;
};

// What the end of the file holds of the record about to be appended: a
// conversion stopped before may have left it there.
bool readRemains(Conversion& c, const StreamWalk& walk, const TemplateRecordImage& record,
                 TemplateRemains& remains) {
  if (walk.lateStarts.empty()) return true;
  int64_t from = walk.lateStarts.front();
  std::vector<uint8_t> last(static_cast<size_t>(walk.length - from));
  if (!readAt(c.file, from, last.data(), static_cast<uint32_t>(last.size()))) return false;
  remains = findTemplateRemains(record, last, from, walk.lateStarts);
  return true;
}

// A failed conversion leaves the file at its former length, whatever of
// the new record got there, on the disk too.
void cutBack(Conversion& c) {
  retryRecovery([&] { return c.file.cut(c.formerLength) && c.file.sync(); }, [] {});
}

// The record goes on the disk before the header names the new type, so
// that no crash leaves a template database without its template.
bool writeTemplateRecord(Conversion& c, const RecordHeader& header, std::span<const uint8_t> body) {
  int64_t end = c.file.seek(0, SeekOrigin::End);
  if (end < 0) {
    report(c, "\nWARNING: unable to find EOF\n");
    return false;
  }
  c.formerLength = static_cast<uint32_t>(end);
  bool written = writeRecordHeader(c.file, header) &&
                 writeAll(c.file, body.data(), static_cast<uint32_t>(body.size())) && c.file.sync();
  if (!written) {
    report(c, "\nERROR: unable to write template structure.\n");
    cutBack(c);
  }
  return written;
}

RecordHeader newTemplateHeader(Platform& sys, size_t length) {
  RecordHeader header;
  header.kind = Template;
  header.length = static_cast<uint16_t>(length);
  stampNow(sys, header);
  return header;
}

enum class NextStep { Append, Done, LeaveAlone };

// A record that a stopped conversion left whole is kept; one it left torn
// is cut off, on the disk too, before the new one is appended in its place.
NextStep takeUpRemains(Conversion& c, const StreamWalk& walk, const TemplateRemains& remains) {
  switch (remains.kind) {
    case RemainsKind::Whole:
      c.formerLength = static_cast<uint32_t>(walk.length);
      return NextStep::Done;
    case RemainsKind::Torn:
      if (c.file.cut(static_cast<uint32_t>(remains.start)) && c.file.sync()) {
        c.cutBytes = static_cast<uint32_t>(walk.length - remains.start);
        return NextStep::Append;
      }
      report(c, "\nERROR: unable to write template structure.\n");
      return NextStep::LeaveAlone;
    case RemainsKind::None:
      if (walk.end == StreamEnd::Exact) return NextStep::Append;
      report(c, "\nWARNING: file ends in a damaged record; clean it with fvsweep first.\n");
      return NextStep::LeaveAlone;
  }
  return NextStep::LeaveAlone;
}

// True when the file ends in the whole template record, there before or
// appended now, as one conversion without a stop leaves it.
bool appendTemplateRecord(Conversion& c, const TemplateLayout& layout,
                          const TemplateWindow& window) {
  StreamWalk walk = walkStream(c.file, RECORD_HEADER_SIZE + templateDefSize(layout).value_or(0));
  if (!walkIsReadable(c, walk)) return false;
  GuardedAllocator allocator(c.sys);
  TemplateBody body(c.sys, buildTemplateDef(layout, window, allocator));
  if (body.bytes().empty()) {
    report(c, "\nWARNING: unable to allocate memory to create template.\n");
    return false;
  }
  RecordHeader header = newTemplateHeader(c.sys, body.bytes().size());
  std::array<uint8_t, RECORD_HEADER_SIZE> headerBytes;
  encodeRecordHeader(header, headerBytes);
  TemplateRemains remains;
  if (!readRemains(c, walk, {headerBytes, body.bytes()}, remains)) {
    report(c, "\nWARNING: unable to read the records.\n");
    return false;
  }
  switch (takeUpRemains(c, walk, remains)) {
    case NextStep::Append: return writeTemplateRecord(c, header, body.bytes());
    case NextStep::Done: return true;
    case NextStep::LeaveAlone: return false;
  }
  return false;
}

bool writeHeaderRecord(Conversion& c, DbType dbType) {
  FileHeader fileHeader = c.fileHeader;
  fileHeader.setDbType(dbType);
  return writeFileHeader(c.file, c.header, fileHeader);
}

// A header record written short may already name the new type: the old one
// goes back, and the new record goes again, so that the file is as it was
// and never a template database without its template.
void undoConversion(Conversion& c) {
  if (retryRecovery([&] { return writeHeaderRecord(c, c.fileHeader.dbType()); }, [] {}))
    cutBack(c);
}

// True when the file has been converted; the caller tells it once the
// bytes have reached the file.
bool convertOpenFile(Conversion& c) {
  if (c.file.seek(0, SeekOrigin::Start) != 0 || !readFileHeader(c.file, c.header, c.fileHeader) ||
      !chooseTemplate(c)) {
    print(c.sys, "\"%s\" does not need any fixup.\n", c.fileName);
    return false;
  }
  if (!appendTemplateRecord(c, c.builtin->layout, c.builtin->window)) return false;
  // The header names the new type only once the whole record is there.
  if (!writeHeaderRecord(c, CONVERTED_DB_TYPE) || !c.file.sync()) {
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
  // A file too long for 32-bit positions cannot be a sound database; when
  // its end cannot be found, the walk says so.
  if (findExtent(*file).tooLarge) {
    print(sys, "\"%s\" is too large for a Folvex file; left alone.\n", match.name);
    return;
  }
  Conversion c(sys, *file, match.name);
  bool converted = convertOpenFile(c);
  bool closed = file->close();
  if (converted) report(c, closed ? " has been converted.\n" : "\nERROR: unable to fixup header\n");
}

}  // namespace fv
