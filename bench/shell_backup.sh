#!/usr/bin/env bash
# shell_backup.sh [ENTRIES]: the backup of a company against zip of the same folder, run by hand
# (never in the test suite), after ./scripts/build.sh release.
#
# The company is the demo company filled by `posttool gen --entries ENTRIES --lines-per-entry 4
# --accounts 2000 --seed 1` (default 100,000 entries), made once in build/bench-cache/backup.
# Each round, in the same run and on the same folder:
#   posttool backup CO          (the whole zip step: register row, locked copy, archive, read-back,
#                                flush and rename; VORN_DRIVE_ROOT points the drive at a scratch folder)
#   zip -r -q -6 OUT.zip CO     (the same files at the same compression level)
# three rounds; the median wall time of each and their ratio are reported. Target: the backup
# within 1.5 times zip.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
entries=${1:-100000}
bin=$root/build/bin
out=$root/build/etalon-out
cache=$root/build/bench-cache/backup-$entries
company=$cache/DEMO
# shellcheck source=bench/demo_program.sh
source "$root/bench/demo_program.sh"

cached_demo_company "$cache" --entries "$entries" --lines-per-entry 4 --accounts 2000 --seed 1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" > /dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}
for round in 1 2 3; do
  rm -rf "$work/drive" "$work/zip.zip"
  mkdir -p "$work/drive"
  b=$(VORN_DRIVE_ROOT="$work/drive" seconds "$bin/posttool" backup "$company")
  z=$(cd "$cache" && seconds zip -r -q -6 "$work/zip.zip" DEMO)
  echo "$b $z"
done > "$work/runs.txt"
median3() { sort -n | sed -n 2p; }
backup=$(cut -d' ' -f1 "$work/runs.txt" | median3)
zip=$(cut -d' ' -f2 "$work/runs.txt" | median3)
echo "$entries entries, $(du -sh "$company" | cut -f1) company folder; median of 3 rounds;" \
  "load average $(cut -d' ' -f1 /proc/loadavg) on $(nproc) cores"
printf 'posttool backup %8.3f s\nzip -r -q -6    %8.3f s\nratio           %8.2f (target 1.5)\n' \
  "$backup" "$zip" "$(echo "$backup / $zip" | bc -l)"
