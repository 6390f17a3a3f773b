// The platform layer for POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "common/platform/host_platform.h"
#include "common/platform/listed_search.h"
#include "common/platform/platform.h"
#include "common/platform/wildcard.h"

namespace fv {
namespace {

constexpr uint8_t ATTR_READ_ONLY = 0x01;
constexpr uint8_t ATTR_ARCHIVE = 0x20;

// Reads and writes at a position it keeps itself, so that a seek costs no
// system call; a stream (a pipe, a device) is written where it stands.
class PosixFile final : public File {
 public:
  explicit PosixFile(int fd, bool stream = false) : fd_(fd), stream_(stream) {}
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  int32_t read(uint8_t* buffer, uint32_t n) override {
    uint32_t done = 0;
    while (done < n) {
      ssize_t got = ::pread(fd_, buffer + done, n - done, static_cast<off_t>(position_ + done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return fail();
      if (got == 0) break;
      done += static_cast<uint32_t>(got);
    }
    position_ += done;
    error_ = 0;
    return static_cast<int32_t>(done);
  }

  int32_t write(const uint8_t* data, uint32_t n) override {
    uint32_t done = 0;
    while (done < n) {
      ssize_t put = stream_ ? ::write(fd_, data + done, n - done)
                            : ::pwrite(fd_, data + done, n - done,
                                       static_cast<off_t>(position_ + done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        position_ += done;
        return fail();
      }
      done += static_cast<uint32_t>(put);
    }
    position_ += done;
    error_ = 0;
    return static_cast<int32_t>(done);
  }

  int64_t seek(int64_t offset, SeekOrigin origin) override {
    int64_t base = 0;
    if (origin == SeekOrigin::Current) base = position_;
    if (origin == SeekOrigin::End) {
      struct stat info;
      if (::fstat(fd_, &info) != 0) return fail();
      base = static_cast<int64_t>(info.st_size);
    }
    int64_t target = base + offset;
    if (target < 0 || target > MAX_FILE_POSITION) {
      error_ = EINVAL;
      return -1;
    }
    position_ = target;
    error_ = 0;
    return target;
  }

  bool cut(uint32_t length) override {
    if (::ftruncate(fd_, static_cast<off_t>(length)) != 0) {
      fail();
      return false;
    }
    error_ = 0;
    return true;
  }

  bool sync() override {
    if (::fdatasync(fd_) != 0) {
      fail();
      return false;
    }
    error_ = 0;
    return true;
  }

  void startWriteBack(int64_t offset, uint32_t n) override {
#ifdef SYNC_FILE_RANGE_WRITE
    ::sync_file_range(fd_, static_cast<off_t>(offset), static_cast<off_t>(n),
                      SYNC_FILE_RANGE_WRITE);
#else
    (void)offset;
    (void)n;
#endif
  }

  bool close() override {
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
      fail();
      return false;
    }
    error_ = 0;
    return true;
  }

  int lastError() const override { return error_; }

 private:
  int fail() {
    error_ = errno;
    return -1;
  }

  int fd_;
  bool stream_;
  int64_t position_ = 0;
  int error_ = 0;
};

// Holds the whole file: a write lock when it is open for writing, a read
// lock otherwise. Only a lock that another process holds refuses the file;
// a file system without locks leaves it unheld.
//
// The catch of fcntl locks: they belong to the process and the file, not
// to the descriptor, so closing any descriptor of the file, opened through
// any name, drops every lock this process holds on it. A tool therefore
// opens a database once while it works on it and never a second time
// (the journal and the exporter's output are other files; sameFile looks
// with stat and opens nothing).
OpenError holdFile(int fd, OpenMode mode) {
  struct flock lock {};
  lock.l_type = mode == OpenMode::ReadWrite ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd, F_SETLK, &lock) == 0) return OpenError::None;
  return errno == EACCES || errno == EAGAIN ? OpenError::InUse : OpenError::None;
}

// The stop that a signal asked for; the handler does nothing else.
volatile sig_atomic_t stopSignal = 0;

extern "C" void noteStop(int signal) { stopSignal = signal; }

// A reader that goes away (SIGPIPE) and a file-size limit (SIGXFSZ) become
// failed writes that the tools handle; interrupt, termination and hang-up
// become a stop the tools take where their file is sound. The handler is
// not restarting, so that a write to a terminal or pipe that nobody reads
// gives way to it.
void takeSignals() {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = noteStop;
  ::sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

// An owner write bit that is clear makes the file read-only, as the old
// platform's attribute did: opening it for writing fails even for root.
bool ownerMayWrite(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && (st.st_mode & S_IWUSR) != 0;
}

LocalTime localTimeOf(const struct tm& local) {
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
          local.tm_hour,        local.tm_min,     local.tm_sec};
}

constexpr const char* ZONE_FOLDER = "/usr/share/zoneinfo/";

// A name of the zone database: a file beneath its folder, reached without
// "..". The C library takes any TZ it cannot find for UTC, so the file is
// looked for first.
bool zoneKnown(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.find("..") != std::string::npos) return false;
  struct stat st;
  return ::stat((ZONE_FOLDER + name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// TZ set to the zone while open, and put back as it was when closed.
class PosixZoneClock final : public ZoneClock {
 public:
  explicit PosixZoneClock(const std::string& name) {
    const char* before = ::getenv("TZ");
    if (before != nullptr) before_ = before;
    hadTz_ = before != nullptr;
    ::setenv("TZ", name.c_str(), 1);
    ::tzset();
  }
  ~PosixZoneClock() override {
    if (hadTz_) {
      ::setenv("TZ", before_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  PosixZoneClock(const PosixZoneClock&) = delete;
  PosixZoneClock& operator=(const PosixZoneClock&) = delete;

  bool toUtc(const LocalTime& local, LocalTime& utc) override {
    struct tm parts{};
    parts.tm_year = local.year - 1900;
    parts.tm_mon = local.month - 1;
    parts.tm_mday = local.day;
    parts.tm_hour = local.hours;
    parts.tm_min = local.minutes;
    parts.tm_sec = local.seconds;
    parts.tm_isdst = -1;
    time_t when = ::mktime(&parts);
    struct tm inUtc;
    if (when == static_cast<time_t>(-1) || ::gmtime_r(&when, &inUtc) == nullptr) return false;
    utc = localTimeOf(inUtc);
    return true;
  }

 private:
  std::string before_;
  bool hadTz_ = false;
};

void stampsOf(time_t when, MatchInfo& match) {
  struct tm local;
  if (::localtime_r(&when, &local) != nullptr) stampMatch(localTimeOf(local), match);
}

// Hidden names (a leading dot) and anything but a regular file never match.
bool describeEntry(const std::string& folder, const char* name, MatchInfo& match) {
  if (name[0] == '.') return false;
  match.name = name;
  match.path = folder + name;
  struct stat st;
  if (::stat(match.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  match.attribute = ATTR_ARCHIVE | ((st.st_mode & S_IWUSR) ? 0 : ATTR_READ_ONLY);
  match.size = static_cast<uint32_t>(std::min<int64_t>(st.st_size, MAX_FILE_POSITION));
  stampsOf(st.st_mtime, match);
  return true;
}

std::vector<MatchInfo> listMatches(std::string_view pattern) {
  std::string folder(patternFolder(pattern));
  std::string_view namePattern = patternName(pattern);
  std::vector<MatchInfo> matches;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return matches;
  while (struct dirent* entry = ::readdir(dir)) {
    MatchInfo match;
    if (wildcardMatch(namePattern, entry->d_name) && describeEntry(folder, entry->d_name, match))
      matches.push_back(std::move(match));
  }
  ::closedir(dir);
  std::sort(matches.begin(), matches.end(),
            [](const MatchInfo& a, const MatchInfo& b) { return a.name < b.name; });
  return matches;
}

// The owner and group of the model where the process may set them (only
// the group, or neither, for most users), then its permission bits, which
// a change of owner may have cleared; false when the bits could not be set.
bool takeOwnerAndMode(int fd, const struct stat& model) {
  if (::fchown(fd, model.st_uid, model.st_gid) != 0) {
    int groupOnly = ::fchown(fd, static_cast<uid_t>(-1), model.st_gid);
    (void)groupOnly;  // the file stays the user's own, which is no failure
  }
  return ::fchmod(fd, model.st_mode & 07777) == 0;
}

// False once standard output has failed, a reader that has gone away
// among others. A write that a signal interrupted goes on: a reader that
// is only slow still gets the line that says the program was stopped.
bool writeAllTo(int fd, const char* data, size_t n, int& error) {
  while (n > 0) {
    ssize_t put = ::write(fd, data, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      error = put < 0 ? errno : EIO;
      return false;
    }
    data += put;
    n -= static_cast<size_t>(put);
  }
  return true;
}

// The error of the write that broke standard output.
int outputError = 0;

bool writeAll(const char* data, size_t n) { return writeAllTo(STDOUT_FILENO, data, n, outputError); }

class PosixPlatform final : public HostPlatform {
 public:
  PosixPlatform() : HostPlatform(::isatty(STDOUT_FILENO) == 1, writeAll) { takeSignals(); }

  OutputFailure failureOfOutput() override {
    return outputError == EPIPE ? OutputFailure::ReaderGone : OutputFailure::Failed;
  }

  std::unique_ptr<File> openUnbuffered(const std::string& path, OpenMode mode,
                                       OpenError& error) override {
    int fd = ::open(path.c_str(), (mode == OpenMode::ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) {
      error = errno == ENOENT ? OpenError::Missing : OpenError::Refused;
      return nullptr;
    }
    error = mode == OpenMode::ReadWrite && !ownerMayWrite(fd) ? OpenError::Refused
                                                              : holdFile(fd, mode);
    if (error != OpenError::None) {
      ::close(fd);
      return nullptr;
    }
    return std::make_unique<PosixFile>(fd);
  }

  std::unique_ptr<File> openOwnFile(const std::string& path, OpenMode mode,
                                    OpenError& error) override {
    int access = mode == OpenMode::ReadWrite ? O_RDWR : O_RDONLY;
    int fd = ::open(path.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      error = errno == ENOENT ? OpenError::Missing
              : errno == ELOOP || errno == ENXIO || errno == EISDIR ? OpenError::NotOwn
                                                                   : OpenError::Refused;
      return nullptr;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
      error = OpenError::NotOwn;
      ::close(fd);
      return nullptr;
    }
    error = OpenError::None;
    return std::make_unique<PosixFile>(fd);
  }

  // The permission bits are set after the file is made, so that the
  // umask does not narrow them.
  std::unique_ptr<File> createHidden(const std::string& path, const std::string& modelPath,
                                     int& error) override {
    struct stat model;
    if (::stat(modelPath.c_str(), &model) != 0) {
      error = errno;
      return nullptr;
    }
    mode_t bits = model.st_mode & 07777;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, bits);
    if (fd < 0 || ::fchmod(fd, bits) != 0) {
      error = errno;
      if (fd >= 0) {
        ::close(fd);
        ::unlink(path.c_str());
      }
      return nullptr;
    }
    error = 0;
    return std::make_unique<PosixFile>(fd);
  }

  std::unique_ptr<File> createFile(const std::string& path, const std::string& modelPath,
                                   int& error) override {
    struct stat model;
    if (!modelPath.empty() && ::stat(modelPath.c_str(), &model) != 0) {
      error = errno;
      return nullptr;
    }
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 && !modelPath.empty() && !takeOwnerAndMode(fd, model)) {
      error = errno;
      ::close(fd);
      ::unlink(path.c_str());
      return nullptr;
    }
    error = fd < 0 ? errno : 0;
    return fd < 0 ? nullptr : std::make_unique<PosixFile>(fd);
  }

  // O_NOCTTY: a terminal named here does not become the process's own.
  std::unique_ptr<File> openForWriting(const std::string& path, int& error) override {
    int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && (::fstat(fd, &st) != 0 || S_ISREG(st.st_mode))) {
      error = EEXIST;
      ::close(fd);
      return nullptr;
    }
    error = fd < 0 ? errno : 0;
    return fd < 0 ? nullptr : std::make_unique<PosixFile>(fd, true);
  }

  std::string resolvedPath(const std::string& path) override {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return path;
    std::string target(resolved);
    ::free(resolved);
    return target;
  }

  std::string errorText(int code) override { return std::strerror(code); }

  bool renameFile(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0;
  }

  bool sameFile(const std::string& a, const std::string& b) override {
    struct stat one, other;
    return ::stat(a.c_str(), &one) == 0 && ::stat(b.c_str(), &other) == 0 &&
           one.st_dev == other.st_dev && one.st_ino == other.st_ino;
  }

  bool removeFile(const std::string& path) override { return ::unlink(path.c_str()) == 0; }

  PathKind pathKind(const std::string& path) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return PathKind::Missing;
    if (S_ISREG(st.st_mode)) return PathKind::Regular;
    return S_ISDIR(st.st_mode) ? PathKind::Folder : PathKind::Other;
  }

  // PATH_MAX counts the NUL behind the name.
  size_t pathLengthMax() override { return PATH_MAX - 1; }

  bool syncFolderOf(const std::string& path) override {
    std::string folder(patternFolder(path));
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
  }

  std::unique_ptr<DirSearch> search(std::string_view pattern, uint8_t) override {
    return std::make_unique<ListedSearch>(listMatches(pattern));
  }

  std::unique_ptr<ZoneClock> openZone(const std::string& name, ZoneError& error) override {
    if (!zoneKnown(name)) {
      error = ZoneError::Unknown;
      return nullptr;
    }
    error = ZoneError::None;
    return std::make_unique<PosixZoneClock>(name);
  }

  LocalTime localTime() override {
    time_t now = ::time(nullptr);
    struct tm local;
    ::localtime_r(&now, &local);
    return localTimeOf(local);
  }

  void writeErr(std::string_view text) override {
    int ignored = 0;
    writeAllTo(STDERR_FILENO, text.data(), text.size(), ignored);
  }

  int stopRequested() override { return stopSignal; }

  void endBySignal(int signal) override {
    flushOut();
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    ::_exit(128 + signal);
  }
};

}  // namespace

Platform& hostPlatform() {
  static PosixPlatform platform;
  return platform;
}

}  // namespace fv
