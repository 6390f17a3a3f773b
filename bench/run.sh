#!/usr/bin/env bash
# The benchmark: bash bench/run.sh
#
# Builds the tools in Release into build-bench, writes the benchmark's
# databases with the fixture writer into build-bench/bench-data, and times,
# each against a reference measured in the same run on the same file:
#   1. compaction (fvsweep NAME, on a fresh copy each run) against
#      dd if=NAME of=COPY bs=1M (COPY removed before each run);
#   2. listing (fvsweep NAME -s -a -t -c > /dev/null) against the same
#      listing by a plain stdio program (bench/list_reference.cpp);
#   3. the peak memory of compaction on a 1 MB and on the 180 MB database;
#   4. fvmend on a large name-and-address database (a fresh copy each run)
#      against the same dd copy of that file.
# Each figure is the ratio of the medians of RUNS runs, the runs of a tool
# and of its reference taken in turn. Every copy is flushed to the disk
# before it is timed. The databases are removed at the end. Not part of the
# test suite.
set -euo pipefail

RUNS=9
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build-bench"
DATA="$BUILD/bench-data"

if [ ! -x /usr/bin/time ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq && $SUDO apt-get install -y -qq time >/dev/null
fi

cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DFV_BENCH=ON >/dev/null
cmake --build "$BUILD" -j2 --target fvsweep fvfixture fvlistref >/dev/null
# The converter may not be there yet; its figure is then left out.
rm -f "$BUILD/fvmend"
cmake --build "$BUILD" -j2 --target fvmend >/dev/null 2>&1 || true

mkdir -p "$DATA"
cd "$DATA"
"$BUILD/fvfixture" large LARGE.FVD
"$BUILD/fvfixture" large102 LARGE102.FVD
head -c 1048576 LARGE.FVD >SMALL.FVD

# Seconds taken by the command, to the microsecond.
seconds() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null
  local end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

fresh() { rm -f "$2"; cp "$1" "$2"; sync; }
compaction() { fresh "$1" WORK.FVD; seconds "$BUILD/fvsweep" WORK.FVD; }
conversion() { fresh "$1" WORK.FVD; seconds "$BUILD/fvmend" WORK.FVD; }
ddCopy() { rm -f COPY.FVD; sync; seconds dd if="$1" of=COPY.FVD bs=1M status=none; }
listing() { seconds "$BUILD/fvsweep" "$1" -s -a -t -c; }
reference() { seconds "$BUILD/fvlistref" "$1"; }

# ratio TOOL REFERENCE FILE: the medians of both and their ratio.
ratio() {
  local tool=() ref=()
  for ((i = 0; i < RUNS; i++)); do
    tool+=("$($1 "$3")")
    ref+=("$($2 "$3")")
  done
  local t r
  t=$(printf '%s\n' "${tool[@]}" | median)
  r=$(printf '%s\n' "${ref[@]}" | median)
  awk -v t="$t" -v r="$r" 'BEGIN { printf "%.2f  (%.3f s against %.3f s)\n", t / r, t, r }'
}

peakKiB() {
  fresh "$1" WORK.FVD
  /usr/bin/time -f '%M' -o peak.txt "$BUILD/fvsweep" WORK.FVD >/dev/null
  cat peak.txt
}

echo "Database: LARGE.FVD, $(stat -c %s LARGE.FVD) bytes; medians of $RUNS runs"
"$BUILD/fvsweep" LARGE.FVD -s -a -t -c >listing.txt
"$BUILD/fvlistref" LARGE.FVD >reference.txt
cmp -s listing.txt reference.txt || echo "note: the reference's listing differs from fvsweep's"
rm -f listing.txt reference.txt

echo "compaction / dd copy:        $(ratio compaction ddCopy LARGE.FVD)   target at most 1.25"
echo "listing / stdio reference:   $(ratio listing reference LARGE.FVD)   target at most 0.50"
small=$(peakKiB SMALL.FVD)
large=$(peakKiB LARGE.FVD)
echo "peak memory of compaction:   ${small} KiB on 1 MB, ${large} KiB on $(($(stat -c %s LARGE.FVD) / 1000000)) MB," \
  "difference $((large - small)) KiB   target at most 1024"
if [ -x "$BUILD/fvmend" ]; then
  echo "fvmend / dd copy:            $(ratio conversion ddCopy LARGE102.FVD)   target at most 0.50"
else
  echo "fvmend / dd copy:            skipped: fvmend could not be built (is it there yet?)"
fi
cd "$BUILD"
rm -rf "$DATA"
