// The platform layer for Windows, on the Win32 API. Names are 8-bit strings
// in the system's code page, as the old programs knew them.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/platform/host_platform.h"
#include "common/platform/listed_search.h"
#include "common/platform/platform.h"
#include "common/platform/wildcard.h"

// The C runtime of MinGW would otherwise expand wildcards on the command
// line before main sees it: a pattern must reach the tools as typed.
extern "C" {
int _dowildcard = 0;
}

namespace fv {
namespace {

// The attribute bits of the old platform: the low byte of the Win32 ones.
constexpr DWORD OLD_ATTRIBUTE_BITS = 0x3F;
// What the directory search never reports, whatever the attribute mask
// (a volume label is no entry of a Win32 folder).
constexpr DWORD NEVER_MATCHED =
    FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

class Win32File final : public File {
 public:
  explicit Win32File(HANDLE handle) : handle_(handle) {}
  ~Win32File() override {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }

  int32_t read(uint8_t* buffer, uint32_t n) override {
    uint32_t done = 0;
    while (done < n) {
      DWORD got = 0;
      if (!::ReadFile(handle_, buffer + done, n - done, &got, nullptr)) return fail();
      if (got == 0) break;
      done += got;
    }
    error_ = 0;
    return static_cast<int32_t>(done);
  }

  int32_t write(const uint8_t* data, uint32_t n) override {
    uint32_t done = 0;
    while (done < n) {
      DWORD put = 0;
      if (!::WriteFile(handle_, data + done, n - done, &put, nullptr) || put == 0) return fail();
      done += put;
    }
    error_ = 0;
    return static_cast<int32_t>(done);
  }

  int64_t seek(int64_t offset, SeekOrigin origin) override {
    LARGE_INTEGER base{};
    if (origin != SeekOrigin::Start &&
        !::SetFilePointerEx(handle_, LARGE_INTEGER{}, &base,
                            origin == SeekOrigin::Current ? FILE_CURRENT : FILE_END)) {
      return fail();
    }
    int64_t target = base.QuadPart + offset;
    if (target < 0 || target > MAX_FILE_POSITION) {
      error_ = target < 0 ? ERROR_NEGATIVE_SEEK : ERROR_INVALID_PARAMETER;
      return -1;
    }
    if (!moveTo(target)) return fail();
    error_ = 0;
    return target;
  }

  // The end of the file moves; the position stays where it was.
  bool cut(uint32_t length) override {
    LARGE_INTEGER position{};
    if (!::SetFilePointerEx(handle_, LARGE_INTEGER{}, &position, FILE_CURRENT) ||
        !moveTo(length) || !::SetEndOfFile(handle_) || !moveTo(position.QuadPart)) {
      fail();
      return false;
    }
    error_ = 0;
    return true;
  }

  bool sync() override {
    if (!::FlushFileBuffers(handle_)) {
      fail();
      return false;
    }
    error_ = 0;
    return true;
  }

  // Windows writes back on its own; there is nothing to start early.
  void startWriteBack(int64_t, uint32_t) override {}

  bool close() override {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (!::CloseHandle(handle)) {
      fail();
      return false;
    }
    error_ = 0;
    return true;
  }

  int lastError() const override { return error_; }

 private:
  bool moveTo(int64_t position) {
    LARGE_INTEGER to{};
    to.QuadPart = position;
    return ::SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN) != 0;
  }

  int fail() {
    error_ = static_cast<int>(::GetLastError());
    return -1;
  }

  HANDLE handle_;
  int error_ = 0;
};

LocalTime localTimeOf(const SYSTEMTIME& local) {
  return {local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond};
}

// The change stamp in local time, with the rules of that day, as the POSIX
// layer gives it.
void stampsOf(const FILETIME& written, MatchInfo& match) {
  SYSTEMTIME utc, local;
  if (::FileTimeToSystemTime(&written, &utc) &&
      ::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
    stampMatch(localTimeOf(local), match);
  }
}

// The folder part of a pattern, up to its last '\', '/' or drive colon.
std::string_view folderOf(std::string_view pattern) {
  size_t end = pattern.find_last_of("\\/:");
  return end == std::string_view::npos ? std::string_view() : pattern.substr(0, end + 1);
}

bool describeEntry(const std::string& folder, const WIN32_FIND_DATAA& entry, MatchInfo& match) {
  if ((entry.dwFileAttributes & NEVER_MATCHED) != 0) return false;
  match.attribute = static_cast<uint8_t>(entry.dwFileAttributes & OLD_ATTRIBUTE_BITS);
  uint64_t size = (static_cast<uint64_t>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
  match.size = static_cast<uint32_t>(std::min<uint64_t>(size, MAX_FILE_POSITION));
  stampsOf(entry.ftLastWriteTime, match);
  match.name = entry.cFileName;
  match.path = folder + entry.cFileName;
  return true;
}

// Every entry of the folder, matched by its long name with the old
// platform's rules. The pattern is not handed to FindFirstFile: that
// matches the 8.3 alias as well, so "*.FVD" would take in DATA.FVDX (alias
// DATA~1.FVD) and with it backup copies that the tools would then change.
std::vector<MatchInfo> listMatches(std::string_view pattern) {
  std::string folder(folderOf(pattern));
  std::string_view namePattern = pattern.substr(folder.size());
  std::vector<MatchInfo> matches;
  WIN32_FIND_DATAA entry;
  HANDLE search = ::FindFirstFileA((folder + "*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return matches;
  do {
    MatchInfo match;
    if (wildcardMatch(namePattern, entry.cFileName) && describeEntry(folder, entry, match))
      matches.push_back(std::move(match));
  } while (::FindNextFileA(search, &entry));
  ::FindClose(search);
  std::sort(matches.begin(), matches.end(),
            [](const MatchInfo& a, const MatchInfo& b) { return a.name < b.name; });
  return matches;
}

// The read-only attribute refuses writing to everyone, also where the file
// system would let an administrator write, as it did on the old platform.
bool mayWrite(const std::string& path) {
  DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

// The console's stop events, as the POSIX signals they stand for.
constexpr int STOP_INTERRUPT = 2;   // Ctrl-C
constexpr int STOP_BREAK = 21;      // Ctrl-Break
constexpr int STOP_HANG_UP = 1;     // the console closed, logoff, shutdown
// The status of a process that Ctrl-C ended.
constexpr UINT STATUS_CONTROL_C_EXIT_CODE = 0xC000013A;

volatile LONG stopEvent = 0;
// Set once the program has brought its file to a sound state and is ending.
HANDLE ended = nullptr;

// Runs on a thread of its own. For a closing console the system ends the
// process as soon as this returns, so it waits until the program is done
// with its file.
BOOL WINAPI noteStop(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT: ::InterlockedExchange(&stopEvent, STOP_INTERRUPT); return TRUE;
    case CTRL_BREAK_EVENT: ::InterlockedExchange(&stopEvent, STOP_BREAK); return TRUE;
    default:
      ::InterlockedExchange(&stopEvent, STOP_HANG_UP);
      if (ended != nullptr) ::WaitForSingleObject(ended, INFINITE);
      return TRUE;
  }
}

bool isInUse(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

bool outputIsConsole() {
  return ::GetFileType(::GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_CHAR;
}

constexpr DWORD WRITE_CHUNK = 1 << 16;

bool writeAllTo(HANDLE out, const char* data, size_t n, DWORD& error) {
  while (n > 0) {
    DWORD put = 0;
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(n, WRITE_CHUNK));
    if (!::WriteFile(out, data, chunk, &put, nullptr) || put == 0) {
      error = ::GetLastError();
      return false;
    }
    data += put;
    n -= put;
  }
  return true;
}

// The error of the write that broke standard output.
DWORD outputError = 0;

// False once standard output has failed, a closed pipe among others.
bool writeAll(const char* data, size_t n) {
  return writeAllTo(::GetStdHandle(STD_OUTPUT_HANDLE), data, n, outputError);
}

// MAX_PATH, less the NUL; longer names only where the system has long
// paths turned on, which it grants a program whose manifest asks for them
// (each program carries one). Then the names of the file functions may be
// as long as Windows takes any path.
size_t longestPath() {
  constexpr size_t LONG_PATH_MAX = 32767 - 1;
  using Query = BOOLEAN(WINAPI*)();
  HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
  FARPROC found = ntdll == nullptr ? nullptr : ::GetProcAddress(ntdll, "RtlAreLongPathsEnabled");
  // Through void (*)(), which any function pointer may be cast to and from.
  Query query = reinterpret_cast<Query>(reinterpret_cast<void (*)()>(found));
  return query != nullptr && query() ? LONG_PATH_MAX : MAX_PATH - 1;
}

bool identify(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  HANDLE handle = ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  bool known = ::GetFileInformationByHandle(handle, &info) != 0;
  ::CloseHandle(handle);
  return known;
}

class Win32Platform final : public HostPlatform {
 public:
  OutputFailure failureOfOutput() override {
    bool gone = outputError == ERROR_BROKEN_PIPE || outputError == ERROR_NO_DATA ||
                outputError == ERROR_PIPE_NOT_CONNECTED;
    return gone ? OutputFailure::ReaderGone : OutputFailure::Failed;
  }

  void writeErr(std::string_view text) override {
    DWORD ignored = 0;
    writeAllTo(::GetStdHandle(STD_ERROR_HANDLE), text.data(), text.size(), ignored);
  }

  Win32Platform() : HostPlatform(outputIsConsole(), writeAll) {
    ended = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ::SetConsoleCtrlHandler(noteStop, TRUE);
  }

  // No one else may write the file while it is open here: a second writer
  // finds it shared for reading only, and so does a reader of a file that
  // is being written.
  std::unique_ptr<File> openUnbuffered(const std::string& path, OpenMode mode,
                                       OpenError& error) override {
    const bool writing = mode == OpenMode::ReadWrite;
    DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      error = OpenError::Missing;
      return nullptr;
    }
    if (writing && !mayWrite(path)) {
      error = OpenError::Refused;
      return nullptr;
    }
    HANDLE handle = ::CreateFileA(path.c_str(), GENERIC_READ | (writing ? GENERIC_WRITE : 0),
                                  FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      error = isInUse(::GetLastError()) ? OpenError::InUse : OpenError::Refused;
      return nullptr;
    }
    error = OpenError::None;
    return std::make_unique<Win32File>(handle);
  }

  // A reparse point (a symbolic link, a junction) is opened as itself, and
  // refused with every other kind of file than a plain one of one name.
  std::unique_ptr<File> openOwnFile(const std::string& path, OpenMode mode,
                                    OpenError& error) override {
    DWORD access = mode == OpenMode::ReadWrite ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    HANDLE handle = ::CreateFileA(path.c_str(), access, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      DWORD why = ::GetLastError();
      error = why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND ? OpenError::Missing
              : isInUse(why)                                             ? OpenError::InUse
                                                                         : OpenError::Refused;
      return nullptr;
    }
    BY_HANDLE_FILE_INFORMATION info;
    constexpr DWORD NOT_PLAIN = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY |
                                FILE_ATTRIBUTE_DEVICE;
    if (!::GetFileInformationByHandle(handle, &info) || (info.dwFileAttributes & NOT_PLAIN) != 0 ||
        info.nNumberOfLinks != 1 || ::GetFileType(handle) != FILE_TYPE_DISK) {
      ::CloseHandle(handle);
      error = OpenError::NotOwn;
      return nullptr;
    }
    error = OpenError::None;
    return std::make_unique<Win32File>(handle);
  }

  // The new file takes the folder's permissions, as every file made there.
  // CREATE_NEW fails on any name that exists, a link's included.
  std::unique_ptr<File> createHidden(const std::string& path, const std::string&,
                                     int& error) override {
    HANDLE handle = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      error = static_cast<int>(::GetLastError());
      return nullptr;
    }
    error = 0;
    return std::make_unique<Win32File>(handle);
  }

  // The new file takes the folder's permissions, model or not: a file's
  // own access list is the user's to keep, not the exporter's to copy.
  std::unique_ptr<File> createFile(const std::string& path, const std::string&,
                                   int& error) override {
    HANDLE handle = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    error = handle == INVALID_HANDLE_VALUE ? static_cast<int>(::GetLastError()) : 0;
    return handle == INVALID_HANDLE_VALUE ? nullptr : std::make_unique<Win32File>(handle);
  }

  // A named pipe or a device (NUL, CON) takes writes where it stands, as
  // WriteFile without a position gives them.
  std::unique_ptr<File> openForWriting(const std::string& path, int& error) override {
    HANDLE handle = ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) == FILE_TYPE_DISK) {
      ::CloseHandle(handle);
      error = ERROR_FILE_EXISTS;
      return nullptr;
    }
    error = handle == INVALID_HANDLE_VALUE ? static_cast<int>(::GetLastError()) : 0;
    return handle == INVALID_HANDLE_VALUE ? nullptr : std::make_unique<Win32File>(handle);
  }

  // Making a link on Windows takes rights few users have; the name is
  // replaced as it stands.
  std::string resolvedPath(const std::string& path) override { return path; }

  std::string errorText(int code) override {
    char* text = nullptr;
    DWORD length = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string words = length == 0 ? "error " + std::to_string(code) : std::string(text, length);
    if (text != nullptr) ::LocalFree(text);
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.'))
      words.pop_back();
    return words;
  }

  bool renameFile(const std::string& from, const std::string& to) override {
    return ::MoveFileExA(from.c_str(), to.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  }

  // The volume and the file's index name one file, whatever the path.
  bool sameFile(const std::string& a, const std::string& b) override {
    BY_HANDLE_FILE_INFORMATION one{}, other{};
    return identify(a, one) && identify(b, other) &&
           one.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
           one.nFileIndexHigh == other.nFileIndexHigh && one.nFileIndexLow == other.nFileIndexLow;
  }

  bool removeFile(const std::string& path) override { return ::DeleteFileA(path.c_str()) != 0; }

  PathKind pathKind(const std::string& path) override {
    DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::Missing;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return PathKind::Folder;
    return (attributes & FILE_ATTRIBUTE_DEVICE) != 0 ? PathKind::Other : PathKind::Regular;
  }

  size_t pathLengthMax() override { return longestPath(); }

  // The file system keeps its own folder entries in order on Windows.
  bool syncFolderOf(const std::string&) override { return true; }

  std::unique_ptr<DirSearch> search(std::string_view pattern, uint8_t) override {
    return std::make_unique<ListedSearch>(listMatches(pattern));
  }

  LocalTime localTime() override {
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    return localTimeOf(now);
  }

  int stopRequested() override { return static_cast<int>(stopEvent); }

  void endBySignal(int signal) override {
    flushOut();
    if (ended != nullptr) ::SetEvent(ended);
    ::ExitProcess(signal == STOP_HANG_UP ? 128 + STOP_HANG_UP : STATUS_CONTROL_C_EXIT_CODE);
  }
};

}  // namespace

Platform& hostPlatform() {
  static Win32Platform platform;
  return platform;
}

}  // namespace fv
