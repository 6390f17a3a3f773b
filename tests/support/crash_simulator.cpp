#include "tests/support/crash_simulator.h"

#include <algorithm>
#include <random>
#include <set>

namespace fv::test {
namespace {

constexpr uint64_t PAGE_SIZE = 4096;
constexpr uint64_t SECTOR_SIZE = 512;
// A long write is cut at its first and last page bounds and at a few
// between, chosen at random: every bound of a 256 KiB write would be 64.
constexpr size_t PAGE_CUTS_MAX = 8;
// Power losses drawn at random after each change, beside the one that
// keeps nothing unsynced.
constexpr int POWER_LOSS_DRAWS = 2;

using Files = std::map<std::string, Bytes>;

std::string folderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string describe(const FileChange& c) {
  switch (c.op) {
    case FileOp::Write:
      return "write of " + std::to_string(c.bytes.size()) + " bytes at " +
             std::to_string(c.offset) + " to " + c.path;
    case FileOp::Cut: return "cut of " + c.path + " to " + std::to_string(c.offset);
    case FileOp::Sync: return "sync of " + c.path;
    case FileOp::Create: return "creation of " + c.path;
    case FileOp::Remove: return "removal of " + c.path;
    case FileOp::SyncFolder: return "sync of the folder of " + c.path;
    default: return "change of " + c.path;
  }
}

// A write to a file that a crash has unmade goes nowhere.
void writeInto(Files& files, const FileChange& c, uint64_t from, uint64_t to) {
  auto it = files.find(c.path);
  if (it == files.end()) return;
  Bytes& file = it->second;
  if (file.size() < c.offset + to) file.resize(c.offset + to);
  std::copy(c.bytes.begin() + static_cast<ptrdiff_t>(from),
            c.bytes.begin() + static_cast<ptrdiff_t>(to),
            file.begin() + static_cast<ptrdiff_t>(c.offset + from));
}

void apply(Files& files, const FileChange& c) {
  switch (c.op) {
    case FileOp::Write: writeInto(files, c, 0, c.bytes.size()); break;
    case FileOp::Cut:
      if (auto it = files.find(c.path); it != files.end()) it->second.resize(c.offset);
      break;
    case FileOp::Create: files.try_emplace(c.path); break;
    case FileOp::Remove: files.erase(c.path); break;
    default: break;
  }
}

void push(std::vector<CrashState>& states, Files files, std::string what) {
  if (!states.empty() && states.back().files == files) return;
  states.push_back({std::move(files), std::move(what)});
}

// Byte counts of a write that a death in its middle can have put down.
std::set<uint64_t> cutPoints(const FileChange& c, std::mt19937& rng) {
  uint64_t n = c.bytes.size();
  std::vector<uint64_t> bounds;
  for (uint64_t at = (c.offset / PAGE_SIZE + 1) * PAGE_SIZE; at < c.offset + n; at += PAGE_SIZE)
    bounds.push_back(at - c.offset);
  std::set<uint64_t> points;
  if (bounds.size() <= PAGE_CUTS_MAX) {
    points.insert(bounds.begin(), bounds.end());
  } else {
    points.insert(bounds.front());
    points.insert(bounds.back());
    std::uniform_int_distribution<size_t> pick(0, bounds.size() - 1);
    while (points.size() < PAGE_CUTS_MAX) points.insert(bounds[pick(rng)]);
  }
  points.insert(std::uniform_int_distribution<uint64_t>(1, n - 1)(rng));
  return points;
}

void addDeaths(const Files& before, const std::vector<FileChange>& changes, std::mt19937& rng,
               std::vector<CrashState>& states) {
  Files files = before;
  for (size_t k = 0; k < changes.size(); ++k) {
    const FileChange& c = changes[k];
    if (c.op == FileOp::Write && c.bytes.size() > 1) {
      for (uint64_t n : cutPoints(c, rng)) {
        Files torn = files;
        writeInto(torn, c, 0, n);
        push(states, std::move(torn),
             "process died " + std::to_string(n) + " bytes into change " + std::to_string(k + 1) +
                 ", the " + describe(c));
      }
    }
    apply(files, c);
    push(states, files, "process died after change " + std::to_string(k + 1) + ", the " + describe(c));
  }
}

bool covers(const FileChange& sync, const FileChange& c) {
  switch (c.op) {
    case FileOp::Write:
    case FileOp::Cut: return sync.op == FileOp::Sync && sync.path == c.path;
    case FileOp::Create:
    case FileOp::Remove: return sync.op == FileOp::SyncFolder && folderOf(sync.path) == folderOf(c.path);
    default: return true;
  }
}

// For each change, the number of changes made once it was certainly on the
// disk: up to and including the first sync that covers it.
std::vector<size_t> durableAfter(const std::vector<FileChange>& changes) {
  std::vector<size_t> after(changes.size(), SIZE_MAX);
  for (size_t i = 0; i < changes.size(); ++i) {
    if (changes[i].op == FileOp::Sync || changes[i].op == FileOp::SyncFolder) {
      after[i] = i;
      continue;
    }
    for (size_t j = i + 1; j < changes.size(); ++j) {
      if (covers(changes[j], changes[i])) {
        after[i] = j + 1;
        break;
      }
    }
  }
  return after;
}

// The sectors of an unsynced write that reached the disk, by coin toss.
void keepSomeSectors(Files& files, const FileChange& c, std::mt19937& rng) {
  uint64_t end = c.offset + c.bytes.size();
  for (uint64_t sector = c.offset / SECTOR_SIZE * SECTOR_SIZE; sector < end; sector += SECTOR_SIZE) {
    if (rng() % 2 == 0) continue;
    uint64_t from = std::max(sector, c.offset) - c.offset;
    uint64_t to = std::min(sector + SECTOR_SIZE, end) - c.offset;
    writeInto(files, c, from, to);
  }
}

// The disk after a power loss once `made` changes were made: every synced
// change, and of the others none (draw 0) or a random choice.
Files powerLoss(const Files& before, const std::vector<FileChange>& changes,
                const std::vector<size_t>& durable, size_t made, int draw, std::mt19937& rng) {
  Files files = before;
  for (size_t i = 0; i < made; ++i) {
    const FileChange& c = changes[i];
    if (durable[i] <= made) {
      apply(files, c);
    } else if (draw == 0) {
      continue;
    } else if (c.op == FileOp::Write) {
      keepSomeSectors(files, c, rng);
    } else if (rng() % 2 == 0) {
      apply(files, c);
    }
  }
  return files;
}

void addPowerLosses(const Files& before, const std::vector<FileChange>& changes, std::mt19937& rng,
                    std::vector<CrashState>& states) {
  std::vector<size_t> durable = durableAfter(changes);
  for (size_t made = 1; made <= changes.size(); ++made) {
    bool unsynced = false;
    for (size_t i = 0; i < made; ++i) unsynced = unsynced || durable[i] > made;
    if (!unsynced) continue;
    for (int draw = 0; draw <= POWER_LOSS_DRAWS; ++draw) {
      push(states, powerLoss(before, changes, durable, made, draw, rng),
           "power lost after change " + std::to_string(made) + " (" +
               describe(changes[made - 1]) + "), draw " + std::to_string(draw));
    }
  }
}

}  // namespace

std::vector<CrashState> crashStates(const Files& before, const std::vector<FileChange>& changes,
                                    uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<CrashState> states;
  push(states, before, "process died before any change");
  addDeaths(before, changes, rng, states);
  addPowerLosses(before, changes, rng, states);
  return states;
}

}  // namespace fv::test
