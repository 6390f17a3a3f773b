/*
 * Makes a randomly named folder under the system's temporary one, writes and reads whole binary
 * files in it, and deletes it with everything inside.
 */
#include "tests/support/temp_folder.h"

#include <fstream>
#include <iterator>
#include <random>

namespace fv::test {

TempFolder::TempFolder() {
  std::random_device seed;
  path_ = std::filesystem::temp_directory_path() / ("fvtest-" + std::to_string(seed()));
  std::filesystem::create_directories(path_);
}

// Tests make files and folders read-only; Windows deletes neither.
TempFolder::~TempFolder() {
  // A destructor must not throw, so the file system calls here take an error code and failures are
  // passed over.
  std::error_code ignored;
  const auto writable = [&](const std::filesystem::path& path) {
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  };
  // The top folder comes first, and each one below is made accessible before increment() goes into
  // it.
  writable(path_);
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    writable(it->path());
  }
  std::filesystem::remove_all(path_, ignored);
}

void TempFolder::write(const std::string& name, const Bytes& bytes) const {
  // The name may hold subfolders, as in a/b.txt; opening a file would not make them.
  std::filesystem::create_directories((path_ / name).parent_path());
  std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes TempFolder::read(const std::string& name) const {
  // A file that cannot be opened gives empty bytes.
  std::ifstream in(path_ / name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace fv::test
