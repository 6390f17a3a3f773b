// What the exporter says on standard error, each line "fvexport: NAME:
// text", and the worst it has had to say, which becomes the exit status.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace fv {

constexpr int EXIT_EXPORTED = 0;
constexpr int EXIT_DAMAGED = 1;
constexpr int EXIT_FAILED = 2;

// "1 record", "2 records": a count and its noun, which takes an "s" for
// any count but one.
std::string counted(size_t count, std::string_view noun);

class Messages {
 public:
  explicit Messages(std::function<void(std::string_view)> put) : put_(std::move(put)) {}

  void say(std::string_view name, std::string_view text);
  // Warnings leave the status as it is.
  void warn(std::string_view name, std::string_view text) { say(name, text); }
  void damage(std::string_view name, uint32_t offset, std::string_view text);
  void fail(std::string_view name, std::string_view text);
  // Damage that was told elsewhere (--check's findings): the status alone.
  void markDamaged() { status_ = std::max(status_, EXIT_DAMAGED); }
  int status() const { return status_; }

 private:
  std::function<void(std::string_view)> put_;
  int status_ = EXIT_EXPORTED;
};

}  // namespace fv
