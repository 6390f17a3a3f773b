/*
 * Wraps each file a system layer opens in a buffer, sends pending output on at destruction, and
 * packs local times into the stamps of a match.
 */
#include "common/platform/host_platform.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "common/format/dos_date.h"
#include "common/platform/buffered_file.h"

namespace fv {

HostPlatform::HostPlatform(bool toTerminal, StandardOutput::RawWrite rawWrite)
    : out_(toTerminal, std::move(rawWrite)) {}

HostPlatform::~HostPlatform() { flushOut(); }

std::unique_ptr<File> HostPlatform::openFile(const std::string& path, OpenMode mode,
                                             OpenError& error) {
  std::unique_ptr<File> file = openUnbuffered(path, mode, error);
  if (!file) return nullptr;
  return std::make_unique<BufferedFile>(std::move(file), mode);
}

// A year past what 16 bits hold stays past the last year of the stamps.
void stampMatch(const LocalTime& changed, MatchInfo& match) {
  // A plain cast would wrap 67536 to 2000, a year that packs; clamped to 32767 it is refused
  // below.
  auto year = static_cast<int16_t>(std::clamp<int>(changed.year, INT16_MIN, INT16_MAX));
  DosDate date = packDate(year, static_cast<int16_t>(changed.month),
                          static_cast<int16_t>(changed.day));
  DosTime time = packTime(static_cast<int16_t>(changed.hours),
                          static_cast<int16_t>(changed.minutes),
                          static_cast<int16_t>(changed.seconds));
  // Either half failing leaves both fields as they came, so a match never gets a date without its
  // time.
  if (date == BAD_STAMP || time == BAD_STAMP) return;
  match.date = date;
  match.time = time;
}

}  // namespace fv
