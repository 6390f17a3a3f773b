/*
 * Starts programs in a given folder with a fixed time zone and locale and collects their output
 * and how they ended. runTool() blocks: the shell runs one command line, and the two files it
 * redirected to are read back. RunningTool forks and execs by itself, so that a test can signal a
 * live child or stop reading from it. Its methods learn of the child's end through reap(), which
 * sets ended_ and waitStatus_; after that the pid is left alone, as the system may reuse it.
 */
#include "tests/support/run_tool.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <system_error>

extern char** environ;

namespace fv::test {
namespace {

// The command words in front of each program, as the build was told them:
// empty for programs of this machine.
constexpr const char* TOOL_RUNNER = FV_TOOL_RUNNER;

// The shell expands nothing inside single quotes, so only the quote itself needs care: it closes
// the word, adds an escaped quote and opens it again. it's becomes 'it'\''s', and an empty word
// ''.
std::string shellQuote(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += (c == '\'') ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An unnamed file that nothing else can open, closed on exec: a second
// program started meanwhile must not inherit it.
int anonymousFile() {
  std::string name = (std::filesystem::temp_directory_path() / "fvtool-XXXXXX").string();
  int fd = ::mkstemp(name.data());
  if (fd >= 0) {
    ::unlink(name.c_str());
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  return fd;
}

std::string readToEnd(int fd) {
  std::string text;
  char chunk[65536];
  for (;;) {
    ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return text;
    text.append(chunk, static_cast<size_t>(got));
  }
}

// The child writes through a duplicate of this descriptor, and duplicates share one file offset.
// Without the rewind, reading would begin behind the last byte written and find nothing.
std::string fileContents(int fd) {
  ::lseek(fd, 0, SEEK_SET);
  return readToEnd(fd);
}

// The environment of this process with TZ and LC_ALL pinned.
std::vector<std::string> pinnedEnvironment() {
  // Inherited values of these two are left out below, so that each name occurs once.
  std::vector<std::string> words{"TZ=UTC", "LC_ALL=C"};
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view word(*entry);
    if (!word.starts_with("TZ=") && !word.starts_with("LC_ALL=")) words.emplace_back(word);
  }
  return words;
}

// The pointers lead into the strings of words, which must outlive the result unchanged. execve()
// needs the closing null.
std::vector<char*> pointersTo(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ToolRun runTool(const std::string& program, const std::vector<std::string>& args,
                const std::filesystem::path& folder) {
  std::filesystem::path outFile = folder / ".stdout";
  std::filesystem::path errFile = folder / ".stderr";
  std::ostringstream command;
  command << "cd " << shellQuote(folder.string()) << " && TZ=UTC LC_ALL=C " << TOOL_RUNNER << ' '
          << shellQuote(program);
  for (const std::string& arg : args) command << ' ' << shellQuote(arg);
  command << " >" << shellQuote(outFile.string()) << " 2>" << shellQuote(errFile.string());
  ToolRun run;
  int raw = std::system(command.str().c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = slurp(outFile);
  run.err = slurp(errFile);
  std::filesystem::remove(outFile);
  std::filesystem::remove(errFile);
  return run;
}

// Everything the child needs is made before the fork: between fork and
// exec it only unblocks signals and moves descriptors.
RunningTool::RunningTool(const std::string& program, const std::vector<std::string>& args,
                         const std::filesystem::path& folder, Output output)
    : output_(output) {
  std::vector<std::string> words{program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv = pointersTo(words);
  std::vector<std::string> environment = pinnedEnvironment();
  std::vector<char*> envp = pointersTo(environment);
  std::string dir = folder.string();
  int ends[2] = {-1, -1};
  if (output == Output::Pipe) {
    // Close-on-exec keeps the pipe out of other programs: one that held the writing end would keep
    // the reader waiting for an end. dup2() clears the flag on the child's standard output.
    if (::pipe(ends) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
    ::fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(ends[1], F_SETFD, FD_CLOEXEC);
    outFd_ = ends[0];
  } else {
    outFd_ = ends[1] = anonymousFile();
  }
  errFd_ = anonymousFile();
  pid_ = ::fork();
  if (pid_ < 0) throw std::system_error(errno, std::generic_category(), "fork");
  if (pid_ == 0) {
    // The signal mask survives fork and exec, so signals blocked in the test would stay blocked in
    // the program.
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (::chdir(dir.c_str()) == 0 && ::dup2(ends[1], STDOUT_FILENO) >= 0 &&
        ::dup2(errFd_, STDERR_FILENO) >= 0)
      ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  // While the parent holds its own writing end, reading the pipe cannot reach an end.
  if (output == Output::Pipe) ::close(ends[1]);
}

RunningTool::~RunningTool() {
  // SIGKILL ends even a program held by SIGSTOP, so the blocking reap() returns, and no zombie is
  // left.
  if (pid_ > 0 && !ended_) {
    ::kill(pid_, SIGKILL);
    reap(0);
  }
  if (outFd_ >= 0) ::close(outFd_);
  if (errFd_ >= 0) ::close(errFd_);
}

std::string RunningTool::readLinesThenClose(int lines) {
  std::string text;
  char chunk[4096];
  int seen = 0;
  // A read may bring more than was asked for: with lines = 2 and "a\nb\nc" read at once, the loop
  // stops at seen = 2 and the trim below keeps "a\nb\n".
  while (seen < lines) {
    ssize_t got = ::read(outFd_, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(chunk, static_cast<size_t>(got));
    seen += static_cast<int>(std::count(chunk, chunk + got, '\n'));
  }
  // What came behind the last line asked for is not shown.
  size_t end = 0;
  for (int counted = 0; end < text.size() && counted < lines; ++end)
    if (text[end] == '\n') ++counted;
  text.resize(end);
  ::close(outFd_);
  // Tells wait() and the destructor that the pipe is closed already.
  outFd_ = -1;
  return text;
}

void RunningTool::sendSignal(int signal) {
  if (!ended_) ::kill(pid_, signal);
}

bool RunningTool::holdStill() {
  if (ended_) return false;
  ::kill(pid_, SIGSTOP);
  // WUNTRACED makes waitpid() return for a stop as well as for an end, and reap() answers false
  // for the stop.
  return !reap(WUNTRACED);
}

void RunningTool::carryOn() { sendSignal(SIGCONT); }

bool RunningTool::running() {
  if (!ended_) reap(WNOHANG);
  return !ended_;
}

// A pipe is read to its end first: a program that fills it waits for it.
ToolEnd RunningTool::wait() {
  ToolEnd end;
  if (output_ == Output::Pipe && outFd_ >= 0) {
    end.out = readToEnd(outFd_);
    ::close(outFd_);
    outFd_ = -1;
  }
  if (!ended_) reap(0);
  // Read only after the end, when the files hold all that the program wrote.
  if (output_ == Output::File) end.out = fileContents(outFd_);
  end.err = fileContents(errFd_);
  if (WIFEXITED(waitStatus_)) end.exitStatus = WEXITSTATUS(waitStatus_);
  if (WIFSIGNALED(waitStatus_)) end.signal = WTERMSIG(waitStatus_);
  return end;
}

// waitpid() reports a child's end once, so the raw status is kept for wait(), even when running()
// or holdStill() met it first. With WNOHANG a pid of 0 means no change, which counts as not ended.
bool RunningTool::reap(int options) {
  int status = 0;
  pid_t got = -1;
  do {
    got = ::waitpid(pid_, &status, options);
  } while (got < 0 && errno == EINTR);
  if (got != pid_ || WIFSTOPPED(status)) return false;
  ended_ = true;
  waitStatus_ = status;
  return true;
}

}  // namespace fv::test
