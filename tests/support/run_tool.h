// Runs a built program in a folder of its own and captures what it says,
// for the command-line tests.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace fv::test {

struct ToolRun {
  std::string out;
  std::string err;
  int status = -1;
};

// Runs the program with the arguments (passed as they are, no shell
// expansion) in the folder, with TZ and LC_ALL pinned. The build's tool
// runner, when it names one (wine, for the Windows programs), starts it.
ToolRun runTool(const std::string& program, const std::vector<std::string>& args,
                const std::filesystem::path& folder);

// How a program that ran in the background ended.
struct ToolEnd {
  std::string out;  // what it printed that the test had not read
  std::string err;
  int exitStatus = -1;  // -1 when a signal ended it
  int signal = 0;       // the signal that ended it, 0 when it exited
};

// A program of this machine started in the background in the folder, with
// TZ and LC_ALL pinned, for the tests that stop it, stop reading what it
// prints or run it beside another. Standard output goes to a file, or to a
// pipe that the test reads; standard error to a file.
class RunningTool {
 public:
  enum class Output { File, Pipe };

  RunningTool(const std::string& program, const std::vector<std::string>& args,
              const std::filesystem::path& folder, Output output);
  // A program still running is killed.
  ~RunningTool();
  RunningTool(const RunningTool&) = delete;
  RunningTool& operator=(const RunningTool&) = delete;

  pid_t pid() const { return pid_; }
  // Output::Pipe: reads until `lines` line ends have come or the output
  // ended, then closes the pipe, as a reader that has seen enough does.
  std::string readLinesThenClose(int lines);
  // Nothing is sent to a program that has ended.
  void sendSignal(int signal);
  // Holds it still (SIGSTOP) and returns once it has stopped; false when
  // it had ended. carryOn() lets it go on.
  bool holdStill();
  void carryOn();
  // Whether it has not ended yet.
  bool running();
  // Waits for its end, reading the rest of its output.
  ToolEnd wait();

 private:
  // Waits as waitpid() with the options; true when the program ended.
  bool reap(int options);

  pid_t pid_ = -1;
  int outFd_ = -1;  // the output file, or the pipe's end to read
  int errFd_ = -1;
  Output output_;
  bool ended_ = false;
  int waitStatus_ = 0;
};

}  // namespace fv::test
