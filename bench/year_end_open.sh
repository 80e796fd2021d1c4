#!/usr/bin/env bash
# year_end_open.sh [LINES] [ACCOUNTS] [SEED]: the opening of the second business year of big
# books, run by hand (never in the test suite), after ./scripts/build.sh release.
#
# The books are those of year_end_close.sh (ledger_trial_balance.sh --books: default 2,000,000
# lines over two business years, 2,000 accounts, seed 1; cached in build/bench-cache). The first
# year is closed and locked once:
#   posttool close CO FIRST --kelte FIRST+1-01-15 --method 1 --lock FIRST+1-01-31
#   posttool year CO FIRST+1 delete-opening    (a row of the second year that the books have)
# and each run opens the second year on a fresh copy of the closed books:
#   posttool open CO FIRST+1 --date FIRST+1-01-05
# three times; the median wall time, CPU time and peak memory are reported (/usr/bin/time -v).
#
# Measured on 8 shared cores (load 42): 2,000,000 lines, 2,000 accounts, seed 1: the opening of
# the second year (4 postings; it reads the closing's lines and the currency accounts' lines,
# never the whole year) 0.32 s wall, 0.27 s CPU, 22 MB peak.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
lines=${1:-2000000}
accounts=${2:-2000}
seed=${3:-1}
bin=$root/build/bin
[ -x /usr/bin/time ] || { echo "year_end_open.sh: /usr/bin/time is needed" >&2; exit 2; }
company=$("$root/bench/ledger_trial_balance.sh" --books "$lines" "$accounts" "$seed")
cache=$(dirname "$company")
name=$(basename "$company")
journal=$cache/books.journal
year=$(grep -m1 -E '^[0-9]{4}-' "$journal" | cut -c1-4)
next=$((year + 1))

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The closed books, once: a fresh copy of the whole program folder (the company reaches its
# register through it), closed and locked; the demo company's own row of the second year (an
# opening of its own, with no postings) goes as F3 removes it, so that the year can be opened.
cp -r "$cache" "$work/closed"
"$bin/posttool" close "$work/closed/$name" "$year" --kelte "${next}0115" --method 1 --lock "${next}0131" > /dev/null
"$bin/posttool" year "$work/closed/$name" "$next" delete-opening > /dev/null 2>&1 || true
measure() {
  /usr/bin/time -v "$@" > "$work/out.txt" 2> "$work/time.txt" || { cat "$work/time.txt" >&2; exit 1; }
  awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0; for (i = 1; i <= n; ++i) s = s * 60 + p[i]; w = s }
              /User time \(seconds\)|System time \(seconds\)/ { c += $2 }
              /Maximum resident set size/ { m = $2 / 1024 }
              END { printf "%.3f %.3f %.1f\n", w, c, m }' "$work/time.txt"
}
median3() { sort -n | sed -n 2p; }
for run in 1 2 3; do
  rm -rf "$work/copy"
  cp -r "$work/closed" "$work/copy"
  measure "$bin/posttool" open "$work/copy/$name" "$next" --date "${next}0105"
done > "$work/runs.txt"
echo "$lines lines, $accounts accounts, seed $seed; opening of $next ($(wc -l < "$work/out.txt") postings);" \
  "median of 3 runs; load average $(cut -d' ' -f1 /proc/loadavg) on $(nproc) cores"
printf 'posttool open  %9s s wall %9s s cpu %9s MB\n' "$(cut -d' ' -f1 "$work/runs.txt" | median3)" \
  "$(cut -d' ' -f2 "$work/runs.txt" | median3)" "$(cut -d' ' -f3 "$work/runs.txt" | median3)"
