#!/usr/bin/env bash
# shell_backup.sh [ENTRIES] [SEED]: the backup of a company against zip of the same folder, run by
# hand (never in the test suite), after ./scripts/build.sh release. The build folder is VORN_BUILD,
# else build/.
#
# The company is the demo company filled by `posttool gen --entries ENTRIES --lines-per-entry 4
# --accounts 2000 --seed SEED` (default 100,000 entries, seed 1), made once in
# BUILD/bench-cache/backup-ENTRIES-SEED. Each round, in the same run and on the same folder:
#   posttool backup CO          (the whole zip step: register row, locked copy, archive, read-back,
#                                flush and rename; VORN_DRIVE_ROOT points the drive at a scratch folder)
#   zip -r -q -6 OUT.zip CO     (the same files at the same compression level)
# three rounds; the median wall time and peak memory (/usr/bin/time) of each and their ratio are
# reported. Target: the backup within 1.5 times zip. The last line, for report_path.sh:
#   backup BACKUP_SECONDS ZIP_SECONDS RATIO 1.5
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
entries=${1:-100000}
seed=${2:-1}
build=${VORN_BUILD:-$root/build}
bin=$build/bin
out=$build/etalon-out
cache=$build/bench-cache/backup-$entries-$seed
company=$cache/DEMO
# shellcheck source=bench/demo_program.sh
source "$root/bench/demo_program.sh"

cached_demo_company "$cache" --entries "$entries" --lines-per-entry 4 --accounts 2000 --seed "$seed"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# One run: its wall seconds (from the clock, finer than time's) and peak resident kilobytes.
seconds() {
  local start end
  start=$(date +%s.%N)
  /usr/bin/time -f '%M' -o "$work/rss.txt" "$@" > /dev/null
  end=$(date +%s.%N)
  echo "$(echo "$end - $start" | bc) $(cat "$work/rss.txt")"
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
zip=$(cut -d' ' -f3 "$work/runs.txt" | median3)
backup_mb=$(cut -d' ' -f2 "$work/runs.txt" | median3 | awk '{ printf "%.1f", $1 / 1024 }')
zip_mb=$(cut -d' ' -f4 "$work/runs.txt" | median3 | awk '{ printf "%.1f", $1 / 1024 }')
echo "$entries entries, $(du -sh "$company" | cut -f1) company folder; median of 3 rounds;" \
  "load average $(cut -d' ' -f1 /proc/loadavg) on $(nproc) cores"
printf 'posttool backup %8.3f s %8s MB peak\nzip -r -q -6    %8.3f s %8s MB peak\nratio           %8.2f (target 1.5)\n' \
  "$backup" "$backup_mb" "$zip" "$zip_mb" "$(echo "$backup / $zip" | bc -l)"
awk -v b="$backup" -v z="$zip" 'BEGIN { printf "backup %.3f %.3f %.2f 1.5\n", b, z, b / z }'
