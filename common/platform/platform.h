// The one seam between the tools and the operating system: files, the
// directory search, the clock, a heap with explicit sizes and standard
// output. Everything above it is portable and runs against a fake in tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace fv {

enum class OpenMode { ReadOnly, ReadWrite };
enum class SeekOrigin { Start, Current, End };
// Why a file did not open: there is none, the system refused it, another
// program holds it, or it is not a regular file of its own (a symbolic
// link, a folder, a device, or a file with another name besides).
enum class OpenError { None, Missing, Refused, InUse, NotOwn };
// What a path leads to, links followed: nothing, a regular file, a folder,
// or anything else (a device, a pipe, a socket).
enum class PathKind { Missing, Regular, Folder, Other };
// Why standard output stopped taking what is written: not at all, a reader
// that went away (a closed pipe), or any other failure (a full disk).
enum class OutputFailure { None, ReaderGone, Failed };

// File positions are 32-bit: a seek to a position outside 0 to this fails.
constexpr int64_t MAX_FILE_POSITION = 0xFFFFFFFF;

// An open file in binary mode, with the rules that the record walk and the
// compaction build on. Each operation leaves the system's error code for
// lastError(), which the tools print as it is: 0 when the operation
// succeeded, also when a read came up short at the end of the file.
//
// The host layers hand out database files through BufferedFile: a seek
// from the start or the current position, and a small read or write, then
// cost no system call, so the walk may seek to every record it reads.
class File {
 public:
  virtual ~File() = default;
  // The n bytes from the position on, fewer only where the file ends: the
  // count, 0 at the end or past it, -1 on failure. The position moves on by
  // the count. A short count is the end of the file and nothing else: the
  // walk takes a record header of 1 to 11 bytes for a damaged end, not for
  // a read to try again, so a system that hands a file over in pieces is
  // read until n bytes or the end have come (BufferedFile does so over the
  // file beneath it). Reads see every byte written through this File
  // before, also ones not yet gone out to the system.
  virtual int32_t read(uint8_t* buffer, uint32_t n) = 0;
  // Puts the n bytes at the position and moves it past them: n, or on
  // failure -1 or the count that got there. A failed write may have put
  // down any part of its bytes, which the compaction keeps in mind when it
  // puts records back. A write never shortens the file; one past the end
  // leaves a gap that reads as zeros.
  virtual int32_t write(const uint8_t* data, uint32_t n) = 0;
  // The new position, or -1 with the position left as it was. Positions
  // are 32-bit: a seek to a position below 0 or past MAX_FILE_POSITION
  // fails, and so does a seek from the end of a file longer than that,
  // which is how such a file is told apart. Seeking past the end is
  // allowed and a read there gives 0 bytes.
  virtual int64_t seek(int64_t offset, SeekOrigin origin) = 0;
  // Cuts the file short so that its length becomes `length`; the position
  // stays where it was. Nothing else makes a file shorter.
  virtual bool cut(uint32_t length) = 0;
  // Makes every byte written and the length durable, as far as the disk
  // keeps its word; false when that failed.
  virtual bool sync() = 0;
  // Asks the system to begin writing [offset, offset + n) to the disk now,
  // without waiting for it: a later sync() then has less to wait for.
  virtual void startWriteBack(int64_t offset, uint32_t n) = 0;
  // Flushes what is pending; false when that failed.
  virtual bool close() = 0;
  virtual int lastError() const = 0;
  // The bytes from the position on that this File already holds in memory,
  // as the file is now; none when it holds none. They stay as they are
  // until any other operation of this File, and the position does not move:
  // a walk reads the many small records among them without a call apiece.
  virtual std::span<const uint8_t> bytesHeld() { return {}; }
};

// Whole reads and writes, which is what every caller of a file wants: a
// count short of n is a failure to them, whether the end of the file or
// the system cut it short. The same at a position, seeking first.
inline bool readExactly(File& file, uint8_t* into, uint32_t n) {
  return file.read(into, n) == static_cast<int32_t>(n);
}
inline bool writeAll(File& file, const uint8_t* data, uint32_t n) {
  return n == 0 || file.write(data, n) == static_cast<int32_t>(n);
}
inline bool readAt(File& file, int64_t position, uint8_t* into, uint32_t n) {
  return file.seek(position, SeekOrigin::Start) == position && readExactly(file, into, n);
}
inline bool writeAt(File& file, int64_t position, const uint8_t* data, uint32_t n) {
  return file.seek(position, SeekOrigin::Start) == position && writeAll(file, data, n);
}

// What the directory search reports of one matching file.
struct MatchInfo {
  uint8_t attribute = 0;
  uint16_t time = 0;  // DosTime of the last change, 0 when it has none
  uint16_t date = 0;  // DosDate of the last change, 0 when it has none
  uint32_t size = 0;  // MAX_FILE_POSITION for a file longer than that
  std::string name;  // bare name, as the messages print it
  std::string path;  // the name inside the folder that was searched
};

// One running search: hands out the matches one at a time.
class DirSearch {
 public:
  virtual ~DirSearch() = default;
  virtual bool next(MatchInfo& match) = 0;
};

struct LocalTime {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
};

// Local times of one time zone of the system's time-zone database.
class ZoneClock {
 public:
  virtual ~ZoneClock() = default;
  // The UTC time of a local time of the zone; false when the system cannot
  // say. A local time that the zone skips or has twice is taken as the
  // system's C library takes it.
  virtual bool toUtc(const LocalTime& local, LocalTime& utc) = 0;
};

enum class ZoneError { None, Unknown, Unsupported };

class Platform {
 public:
  virtual ~Platform() = default;

  // Null when the file cannot be opened in that mode, with the reason in
  // error. An open file is held until it is closed: opened for writing, no
  // other program opens it through here; opened for reading, none opens it
  // for writing.
  virtual std::unique_ptr<File> openFile(const std::string& path, OpenMode mode,
                                         OpenError& error) = 0;
  // Opens a file that a tool made itself beside a user's file (a journal),
  // for reading and writing or for reading alone. A symbolic link at path
  // is never followed,
  // and anything but a regular file with one name is refused (NotOwn):
  // whoever can make a link in the folder must not be able to point a
  // tool's writes at another file.
  virtual std::unique_ptr<File> openOwnFile(const std::string& path, OpenMode mode,
                                            OpenError& error) = 0;
  // Makes a new hidden file at path, open for reading and writing, with the
  // permission bits of modelPath; a link already at path is not followed. Null when it exists already or cannot be
  // made, with the system's error code in error.
  virtual std::unique_ptr<File> createHidden(const std::string& path,
                                             const std::string& modelPath, int& error) = 0;
  // Makes a new file at path, open for reading and writing, with the
  // permission bits every new file gets, or with those of modelPath (and
  // its owner and group, where the process may set them) when modelPath
  // is not empty. A link at path is not followed. Null when something is
  // there already or it cannot be made, with the system's error code in
  // error.
  virtual std::unique_ptr<File> createFile(const std::string& path, const std::string& modelPath,
                                           int& error) = 0;
  // Opens what is at path, a pipe or a device, for writing alone, where it
  // stands: nothing is made, cut short or renamed, and the writes go out
  // in order without a position. A regular file or a folder is refused.
  // Null with the system's error code in error.
  virtual std::unique_ptr<File> openForWriting(const std::string& path, int& error) = 0;
  // Where path leads once its links are followed: the name a rename must
  // replace so that a link stays a link. path itself when it leads nowhere.
  virtual std::string resolvedPath(const std::string& path) = 0;
  // The system's words for one of its error codes.
  virtual std::string errorText(int code) = 0;
  // Puts the file at from in the place of to, replacing what is there, in
  // one step: a reader of to finds the old file or the new one, never part.
  virtual bool renameFile(const std::string& from, const std::string& to) = 0;
  // Whether both names lead to one existing file, through links, case or
  // another spelling of the path.
  virtual bool sameFile(const std::string& a, const std::string& b) = 0;
  virtual bool removeFile(const std::string& path) = 0;
  virtual PathKind pathKind(const std::string& path) = 0;
  // The longest path, in bytes, that the system opens: a longer name can
  // name no file.
  virtual size_t pathLengthMax() = 0;
  // Makes the entries of the folder that holds path durable: a file made or
  // removed there stays made or removed.
  virtual bool syncFolderOf(const std::string& path) = 0;

  // Normal files only: no folders, hidden or system files, or volume
  // labels. Every match is found when the search begins, and they come in
  // the byte order of their names, whatever order the folder keeps: what
  // the tools do in the folder meanwhile (a journal made and removed, a
  // file cut short) neither adds a match nor takes one away.
  virtual std::unique_ptr<DirSearch> search(std::string_view pattern,
                                            uint8_t attributeMask) = 0;

  virtual LocalTime localTime() = 0;
  // The zone of that IANA name ("Europe/Berlin"); null with Unknown for a
  // name the database lacks, with Unsupported on a platform without one
  // (the Windows layer and the fake). While it is open, the process's
  // local time is that zone's.
  virtual std::unique_ptr<ZoneClock> openZone(const std::string&, ZoneError& error) {
    error = ZoneError::Unsupported;
    return nullptr;
  }

  // A block of n bytes, or null when the heap is exhausted.
  virtual void* allocate(size_t n) = 0;
  // Takes back a block with the size it was handed out with; false (and the
  // memory untouched) for any address or size it did not hand out.
  virtual bool release(void* block, size_t n) = 0;
  // The size a live block was handed out with, 0 for any other address.
  // Looks at the heap's own records only, never at the memory.
  virtual size_t allocatedSize(const void* block) = 0;

  // Standard output. Once it fails (a reader that went away), what is
  // written is dropped and the work goes on; outFailure says why.
  virtual void writeOut(std::string_view text) = 0;
  // Room for n bytes of standard output, n at most OUT_ROOM, to be written
  // in place through the pointer given; commitOut puts out what was
  // written there up to end, as writeOut would, and nothing else may be
  // written to standard output in between. Unless a platform says
  // otherwise, the room is a block of its own that commitOut hands to
  // writeOut; the host layers give room in standard output's own block,
  // so that a line built there costs no copy.
  static constexpr size_t OUT_ROOM = 1024;
  virtual char* reserveOut(size_t /*n*/) { return outRoom_; }
  virtual void commitOut(const char* end) {
    writeOut(std::string_view(outRoom_, static_cast<size_t>(end - outRoom_)));
  }
  virtual void flushOut() = 0;
  virtual OutputFailure outFailure() = 0;
  // Whether standard output is a terminal, which shows text only.
  virtual bool outIsTerminal() = 0;
  // Standard error, written at once.
  virtual void writeErr(std::string_view text) = 0;

  // 0 until the user asks the program to stop (an interrupt, termination or
  // hang-up signal, or the console's Ctrl-C, Ctrl-Break or close event);
  // then the number of that signal. Asking never stops a write half-way:
  // the program looks here where it can stop with its file sound.
  virtual int stopRequested() = 0;
  // Ends the process as the stop signal would have, standard output
  // flushed. Returns only on platforms that cannot end the process.
  virtual void endBySignal(int signal) = 0;

 private:
  char outRoom_[OUT_ROOM];
};

}  // namespace fv

namespace fv {

// The platform the programs run on, made at first use.
Platform& hostPlatform();

}  // namespace fv
