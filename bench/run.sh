#!/usr/bin/env bash
# The benchmark: bash bench/run.sh
#
# Builds the tools in Release into build-bench, writes the benchmark's
# databases with the fixture writer into build-bench/bench-data, and times,
# each against a reference measured in the same run on the same file:
#   1. durable compaction (fvsweep NAME) against the durable in-place
#      compactor bench/compact_reference.cpp and against
#      dd if=NAME of=COPY bs=1M conv=fsync (COPY removed before each run),
#      in rounds that run the three in turn, the compactions each on a fresh
#      copy; every round checks that fvsweep and the reference leave the
#      same bytes, and one extra run under strace counts fvsweep's syncs;
#   2. listing (fvsweep NAME -s -a -t -c > /dev/null) against the same
#      bytes from the smallest hand-made lister (bench/list_reference.cpp),
#      on the database and on a file of about 1 GB that holds its records
#      six times over;
#   3. the peak memory of compaction on a 1 MB and on the 180 MB database;
#   4. the JSON Lines export (fvexport -q NAME > /dev/null) against the
#      listing of every body (fvsweep NAME -s -b -c > /dev/null), on the
#      database without a form and on the name-and-address one;
#   5. the vCard export against the JSON Lines export of the same
#      name-and-address database, and the iCalendar export of a large
#      calendar against its JSON Lines export with its keys (-i keys),
#      and the peak memory of the iCalendar export on the first 1 MB of the
#      calendar and on all of it;
#   6. fvmend on a large name-and-address database (a fresh copy each run)
#      against dd if=NAME of=COPY bs=1M (COPY removed before each run);
#   7. the workbook export (fvexport -f xlsx -o OUT.xlsx NAME) against the
#      CSV export of the same database, and its peak memory on a tenth of
#      that database and on the whole;
#   8. the CSV and the JSON Lines export (fvexport -q -f csv|jsonl NAME)
#      against the same bytes from the smallest hand-made exporter
#      (bench/export_reference.cpp), on both databases, every round checking
#      with cmp that the two wrote the same bytes.
# Every figure is the median of the ratios of RUNS rounds, each round
# running a tool and its reference in turn. Every copy is flushed to the disk
# before it is timed. The databases are removed at the end, also when a step fails. Not part of the
# test suite.
set -euo pipefail
shopt -s inherit_errexit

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
cmake --build "$BUILD" -j2 --target fvsweep fvexport fvfixture fvlistref fvcompactref fvcopyref \
  fvleastcheckpoints fvexportref >/dev/null
# The converter may not be there yet; its figure is then left out.
rm -f "$BUILD/fvmend"
cmake --build "$BUILD" -j2 --target fvmend >/dev/null 2>&1 || true

mkdir -p "$DATA"
trap 'cd "$BUILD" && rm -rf "$DATA"' EXIT
cd "$DATA"
"$BUILD/fvfixture" large LARGE.FVD
"$BUILD/fvfixture" large102 LARGE102.FVD
head -c 1048576 LARGE.FVD >SMALL.FVD
"$BUILD/fvfixture" largecal LARGECAL.FVD
head -c 1048576 LARGECAL.FVD >SMALLCAL.FVD
# 100 damaged spots, spread through the file by a fixed seed: runs of
# zeros, random bytes and a flipped bit.
python3 - <<'PY'
import random
data = bytearray(open("LARGE.FVD", "rb").read())
rng = random.Random(2026)
for spot in range(100):
    at = rng.randrange(48, len(data) - 64)
    n = rng.randrange(1, 64)
    if spot % 3 == 0:
        data[at:at + n] = bytes(n)
    elif spot % 3 == 1:
        data[at:at + n] = bytes(rng.randrange(256) for _ in range(n))
    else:
        data[at] ^= 1 << rng.randrange(8)
open("DAMAGED.FVD", "wb").write(data)
PY

# Seconds taken by the command, to the microsecond.
seconds() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null
  local end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

fresh() { rm -f "$2"; cp "$1" "$2"; sync; }
conversion() { fresh "$1" WORK.FVD; seconds "$BUILD/fvmend" WORK.FVD; }
ddCopy() { rm -f COPY.FVD; sync; seconds dd if="$1" of=COPY.FVD bs=1M status=none; }
listing() { seconds "$BUILD/fvsweep" "$1" -s -a -t -c; }
exporting() { seconds "$BUILD/fvexport" -q "$1" 2>/dev/null; }
checking() { seconds "$BUILD/fvexport" --check -q "$1"; }
# Damage found ends fvexport with status 1, which the figure does not mind.
salvaging() { seconds "$BUILD/fvexport" --salvage -q "$1" 2>/dev/null || true; }
# The same records, read by the plain export from the undamaged file.
exportingUndamaged() { seconds "$BUILD/fvexport" -q LARGE.FVD 2>/dev/null; }
vcardExporting() { seconds "$BUILD/fvexport" -q -f vcard "$1" 2>/dev/null; }
icsExporting() { seconds "$BUILD/fvexport" -q -f ics "$1" 2>/dev/null; }
keysExporting() { seconds "$BUILD/fvexport" -q -i keys "$1" 2>/dev/null; }
csvExporting() { seconds "$BUILD/fvexport" -q -f csv "$1" 2>/dev/null; }
# A tenth of a database ends in a record cut short: status 1.
xlsxExporting() { seconds "$BUILD/fvexport" -q -f xlsx -o OUT.xlsx "$1" 2>/dev/null || true; }
bodyListing() { seconds "$BUILD/fvsweep" "$1" -s -b -c; }
reference() { seconds "$BUILD/fvlistref" "$1"; }
csvReference() { seconds "$BUILD/fvexportref" csv "$1"; }
jsonlExporting() { seconds "$BUILD/fvexport" -q -f jsonl "$1" 2>/dev/null; }
jsonlReference() { seconds "$BUILD/fvexportref" jsonl "$1"; }
# Whether fvexport and the reference export write the same bytes of FILE.
sameCsv() { cmp -s <("$BUILD/fvexport" -q -f csv "$1" 2>/dev/null) <("$BUILD/fvexportref" csv "$1"); }
sameJsonl() { cmp -s <("$BUILD/fvexport" -q -f jsonl "$1" 2>/dev/null) <("$BUILD/fvexportref" jsonl "$1"); }

# ratio TOOL REFERENCE FILE [SAME]: rounds that run the tool and its
# reference in turn, and with SAME check after each that the two wrote the
# same bytes; the median of the rounds' ratios, with the medians of the
# times.
ratio() {
  local tool=() ref=() paired=()
  for ((i = 0; i < RUNS; i++)); do
    tool+=("$($1 "$3")")
    ref+=("$($2 "$3")")
    if [ -n "${4:-}" ] && ! $4 "$3"; then
      echo "FAILED: $1 and $2 wrote different bytes of $3" >&2
      return 1
    fi
    paired+=("$(awk -v t="${tool[i]}" -v r="${ref[i]}" 'BEGIN { print t / r }')")
  done
  local t r
  t=$(printf '%s\n' "${tool[@]}" | median)
  r=$(printf '%s\n' "${ref[@]}" | median)
  printf '%.2f  (%.3f s against %.3f s)\n' "$(printf '%s\n' "${paired[@]}" | median)" "$t" "$r"
}

# The durable runs: the compactions on a fresh copy of $1 flushed to the
# disk, the copy with nothing of the last round's left to flush.
durableCompaction() { fresh "$1" SWEPT.FVD; seconds "$BUILD/fvsweep" SWEPT.FVD; }
durableReference() { fresh "$1" COMPACTED.FVD; seconds "$BUILD/fvcompactref" COMPACTED.FVD; }
durableCopy() { rm -f COPY.FVD; sync; seconds dd if="$1" of=COPY.FVD bs=1M conv=fsync status=none; }
durableCopyCompaction() { fresh "$1" COPIED.FVD; seconds "$BUILD/fvcopyref" COPIED.FVD; }

# Rounds of the four durable runs on FILE, each round checking that
# fvsweep's compaction and the references' are the same bytes. Prints the
# median of the rounds' ratios against the in-place reference, the dd copy
# and the copy-and-rename compaction, each with the medians of the times.
durableRatios() {
  local sweep=() reference=() copy=() renamed=() toReference=() toCopy=() toRenamed=()
  for ((i = 0; i < RUNS; i++)); do
    sweep+=("$(durableCompaction "$1")")
    reference+=("$(durableReference "$1")")
    copy+=("$(durableCopy "$1")")
    renamed+=("$(durableCopyCompaction "$1")")
    if ! cmp -s SWEPT.FVD COMPACTED.FVD || ! cmp -s SWEPT.FVD COPIED.FVD; then
      echo "FAILED: fvsweep's compaction of $1 differs from a reference's" >&2
      return 1
    fi
    toReference+=("$(awk -v t="${sweep[i]}" -v r="${reference[i]}" 'BEGIN { print t / r }')")
    toCopy+=("$(awk -v t="${sweep[i]}" -v r="${copy[i]}" 'BEGIN { print t / r }')")
    toRenamed+=("$(awk -v t="${sweep[i]}" -v r="${renamed[i]}" 'BEGIN { print t / r }')")
  done
  local s r c n
  s=$(printf '%s\n' "${sweep[@]}" | median)
  r=$(printf '%s\n' "${reference[@]}" | median)
  c=$(printf '%s\n' "${copy[@]}" | median)
  n=$(printf '%s\n' "${renamed[@]}" | median)
  printf '%.2f  (%.3f s against %.3f s)\n' "$(printf '%s\n' "${toReference[@]}" | median)" "$s" "$r"
  printf '%.2f  (%.3f s against %.3f s)\n' "$(printf '%s\n' "${toCopy[@]}" | median)" "$s" "$c"
  printf '%.2f  (%.3f s against %.3f s)\n' "$(printf '%s\n' "${toRenamed[@]}" | median)" "$s" "$n"
}

# The fsync, fdatasync and sync_file_range calls of one compaction of FILE.
syncCount() {
  if ! command -v strace >/dev/null; then
    echo "strace not found"
    return
  fi
  fresh "$1" SWEPT.FVD
  strace -f -c -e trace=fsync,fdatasync,sync_file_range -o syncs.txt "$BUILD/fvsweep" SWEPT.FVD >/dev/null
  awk '$NF ~ /^(fsync|fdatasync|sync_file_range)$/ { n += $4; each = each sep $NF " " $4; sep = ", " }
       END { printf "%d%s\n", n, n ? " (" each ")" : "" }' syncs.txt
  rm -f syncs.txt
}

# The peak memory of fvexport OPTIONS...; the status does not matter (the
# small calendar ends in a cut record).
exportPeakKiB() {
  /usr/bin/time -f '%M' -o peak.txt "$BUILD/fvexport" -q "$@" >/dev/null 2>&1 || true
  # A status other than 0 comes first, on a line of its own.
  tail -n 1 peak.txt
}

peakKiB() {
  fresh "$1" WORK.FVD
  /usr/bin/time -f '%M' -o peak.txt "$BUILD/fvsweep" WORK.FVD >/dev/null
  cat peak.txt
}

echo "Database: LARGE.FVD, $(stat -c %s LARGE.FVD) bytes; medians of $RUNS rounds"
"$BUILD/fvsweep" LARGE.FVD -s -a -t -c >listing.txt
"$BUILD/fvlistref" LARGE.FVD >reference.txt
cmp -s listing.txt reference.txt || echo "note: the reference's listing differs from fvsweep's"
rm -f listing.txt reference.txt

durable=$(durableRatios LARGE.FVD)
echo "durable compaction / durable reference:  $(sed -n 1p <<<"$durable")   goal at most 1.10"
echo "durable compaction / dd conv=fsync:      $(sed -n 2p <<<"$durable")"
echo "durable compaction / copy and rename:    $(sed -n 3p <<<"$durable")"
echo "syncs of one durable compaction:         $(syncCount LARGE.FVD)"
echo "  the least checkpoints for its layout:  $("$BUILD/fvleastcheckpoints" LARGE.FVD 262144)" \
  "(a sync of the database and one of the journal each)"
rm -f SWEPT.FVD COMPACTED.FVD COPY.FVD COPIED.FVD
echo "listing / hand-made lister:              $(ratio listing reference LARGE.FVD)   target at most 1.30"
# About 1.1 GB: the database's records six times over behind its header.
{ head -c 48 LARGE.FVD; for ((i = 0; i < 6; i++)); do tail -c +49 LARGE.FVD; done; } >HUGE.FVD
echo "  the same on HUGE.FVD, $(($(stat -c %s HUGE.FVD) / 1000000)) MB:      $(ratio listing reference HUGE.FVD)   target at most 1.30"
rm -f HUGE.FVD
small=$(peakKiB SMALL.FVD)
large=$(peakKiB LARGE.FVD)
echo "peak memory of compaction:               ${small} KiB on 1 MB, ${large} KiB on $(($(stat -c %s LARGE.FVD) / 1000000)) MB," \
  "difference $((large - small)) KiB   target at most 1024"
echo "export (JSON Lines) / fvsweep -s -b -c:  $(ratio exporting bodyListing LARGE.FVD)   target at most 1.50"
echo "  the same on LARGE102.FVD (a form):   $(ratio exporting bodyListing LARGE102.FVD)"
echo "export --check / export:                 $(ratio checking exporting LARGE.FVD)   target at most 1.30"
echo "export --salvage / export:               $(ratio salvaging exporting LARGE.FVD)   target at most 1.30"
echo "  --salvage of 100 damaged spots:        $(ratio salvaging exportingUndamaged DAMAGED.FVD)   target at most 2.00"
echo "export vCard / JSON Lines, LARGE102.FVD: $(ratio vcardExporting exporting LARGE102.FVD)   target at most 1.50"
echo "export iCalendar / JSON Lines -i keys:   $(ratio icsExporting keysExporting LARGECAL.FVD)   target at most 1.50"
small=$(exportPeakKiB -f ics SMALLCAL.FVD)
large=$(exportPeakKiB -f ics LARGECAL.FVD)
echo "peak memory of the iCalendar export:     ${small} KiB on 1 MB, ${large} KiB on $(($(stat -c %s LARGECAL.FVD) / 1000000)) MB," \
  "difference $((large - small)) KiB; JSON Lines -i keys $(exportPeakKiB -i keys LARGECAL.FVD) KiB   flat"
echo "export xlsx / CSV, LARGE102.FVD:         $(ratio xlsxExporting csvExporting LARGE102.FVD)   target at most 3.00"
head -c $(($(stat -c %s LARGE102.FVD) / 10)) LARGE102.FVD >TENTH102.FVD
echo "peak memory of the xlsx export:          $(exportPeakKiB -f xlsx -o OUT.xlsx TENTH102.FVD) KiB on a tenth of LARGE102.FVD," \
  "$(exportPeakKiB -f xlsx -o OUT.xlsx LARGE102.FVD) KiB on the whole"
rm -f OUT.xlsx TENTH102.FVD
csv=$(ratio csvExporting csvReference LARGE.FVD sameCsv)
csv102=$(ratio csvExporting csvReference LARGE102.FVD sameCsv)
jsonl=$(ratio jsonlExporting jsonlReference LARGE.FVD sameJsonl)
jsonl102=$(ratio jsonlExporting jsonlReference LARGE102.FVD sameJsonl)
echo "export CSV / hand-made exporter:         $csv   target at most 1.30"
echo "  the same on LARGE102.FVD (a form):     $csv102"
echo "export JSON Lines / hand-made exporter:  $jsonl   target at most 1.30"
echo "  the same on LARGE102.FVD (a form):     $jsonl102"
if [ -x "$BUILD/fvmend" ]; then
  echo "fvmend / dd copy:                        $(ratio conversion ddCopy LARGE102.FVD)   target at most 0.50"
else
  echo "fvmend / dd copy:                        skipped: fvmend could not be built (is it there yet?)"
fi
