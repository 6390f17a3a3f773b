#include "tests/run_tool.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

namespace fv::test {
namespace {

std::string shellQuote(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += (c == '\'') ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TempFolder::TempFolder() {
  std::random_device seed;
  path_ = std::filesystem::temp_directory_path() / ("fvtest-" + std::to_string(seed()));
  std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void TempFolder::write(const std::string& name, const Bytes& bytes) const {
  std::filesystem::create_directories((path_ / name).parent_path());
  std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes TempFolder::read(const std::string& name) const {
  std::string text = slurp(path_ / name);
  return Bytes(text.begin(), text.end());
}

ToolRun runTool(const std::string& program, const std::vector<std::string>& args,
                const std::filesystem::path& folder) {
  std::filesystem::path outFile = folder / ".stdout";
  std::filesystem::path errFile = folder / ".stderr";
  std::ostringstream command;
  command << "cd " << shellQuote(folder.string()) << " && TZ=UTC LC_ALL=C "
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

}  // namespace fv::test
