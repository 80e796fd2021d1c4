#!/usr/bin/env bash
# restore.sh [ENTRIES] [SEED]: the restore of a backup archive of a company of ENTRIES entries
# (default 100,000, four lines each), run by hand (never in the test suite), after
# ./scripts/build.sh release.
#
# The company is the demo company filled by `posttool gen --entries`, made once per size and
# seed in build/bench-cache, and its archive is made once by `posttool backup`. Each of three
# runs, on a fresh copy of the program folder, times `unzip -q` of the archive into a fresh
# folder, then `posttool restore CO ZIP --times` of the same archive into the company, which
# reports its stages apart: the extraction with the check of every entry and table ("staged"),
# the swap of the folders, the company check without messages ("checked", MEGLET) and the
# re-index ("indexed", INDEXEK). The medians are printed with the ratio of the staging to unzip
# (target: within 1.5).
#
# The whole restore is also set against what it cannot do without: `unzip -q` of the archive
# plus a re-index of the company alone: `bench_reindex_company` on the restored company, the
# same re-index of the company's tables as the restore's, in a process of its own timed whole
# as the restore is. The build folder is VORN_BUILD, else build/.
# The last line, for report_path.sh (median wall seconds of each; peak memory on the line above):
#   restore RESTORE_SECONDS UNZIP_AND_REINDEX_SECONDS RATIO 1.2
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
entries=${1:-100000}
seed=${2:-1}
build=${VORN_BUILD:-$root/build}
bin=$build/bin
out=$build/etalon-out
for tool in posttool etalonbuild bench_reindex_company; do
  [ -x "$bin/$tool" ] || { echo "restore.sh: build first (./scripts/build.sh release)" >&2; exit 2; }
done
command -v unzip >/dev/null || { echo "restore.sh: unzip is needed" >&2; exit 2; }

cache=$build/bench-cache/restore-$entries-$seed
if [ ! -f "$cache/ready" ]; then
  rm -rf "$cache"
  mkdir -p "$cache/home"
  cp -r "$out/program/." "$cache/"
  cp -r "$out/etalon" "$cache/etalon"
  cp -r "$out/konyv" "$cache/KONYV"
  mkdir -p "$cache/TEMP"
  printf '[global]\r\nverzio=2024-1.0\r\n' > "$cache/PARAM.INI"
  "$bin/etalonbuild" --company "$root/demo-company" "$root/etalon" "$cache" >/dev/null
  "$bin/posttool" gen "$cache/DEMO" --entries "$entries" --seed "$seed" >&2
  archive=$(cd "$cache" && HOME=$cache/home "$bin/posttool" backup "$cache/DEMO")
  echo "$archive" > "$cache/ready"
fi
archive=$(cat "$cache/ready")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
now() { date +%s.%N; }
median3() { sort -n | sed -n 2p; }
for run in 1 2 3; do
  rm -rf "$work/unzip" "$work/copy"
  mkdir -p "$work/unzip"
  start=$(now)
  unzip -q "$archive" -d "$work/unzip"
  echo "$(now) - $start" | bc >> "$work/unzip.txt"
  cp -r "$cache" "$work/copy"
  rm -rf "$work/copy/home"
  start=$(now)
  (cd "$work/copy" && /usr/bin/time -f '%M' -o "$work/rss.txt" \
     "$bin/posttool" restore "$work/copy/DEMO" "$archive" --times >/dev/null 2> "$work/stages.txt")
  echo "$(now) - $start" | bc >> "$work/restore.txt"
  cat "$work/rss.txt" >> "$work/restore_kb.txt"
  for stage in staged swapped checked indexed done; do
    awk -v s="$stage" '$1 == s { print $2 }' "$work/stages.txt" >> "$work/$stage.txt"
  done
  start=$(now)
  "$bin/bench_reindex_company" "$work/copy/DEMO" > /dev/null
  echo "$(now) - $start" | bc >> "$work/reindex.txt"
done
unzip_s=$(median3 < "$work/unzip.txt")
reindex_s=$(median3 < "$work/reindex.txt")
restore_s=$(median3 < "$work/restore.txt")
printf 'archive: %s (%s bytes)\n' "$archive" "$(stat -c %s "$archive")"
printf 'unzip -q:                        %.3f s\n' "$unzip_s"
printf 're-index of the company alone:   %.3f s\n' "$reindex_s"
for stage in staged swapped checked indexed done; do
  printf 'restore %-24s %.3f s\n' "$stage:" "$(median3 < "$work/$stage.txt")"
done
printf 'the whole restore:               %.3f s, %.1f MB peak\n' "$restore_s" \
  "$(median3 < "$work/restore_kb.txt" | awk '{ print $1 / 1024 }')"
printf 'staging / unzip:                 %.2f\n' "$(echo "$(median3 < "$work/staged.txt") / $unzip_s" | bc -l)"
awk -v r="$restore_s" -v u="$unzip_s" -v i="$reindex_s" 'BEGIN { printf "restore %.3f %.3f %.2f 1.2\n", r, u + i, r / (u + i) }'
