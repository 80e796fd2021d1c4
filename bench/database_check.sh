#!/usr/bin/env bash
# database_check.sh [LINES] [ACCOUNTS] [SEED]: the full database check of a big company, run by
# hand (never in the test suite), after ./scripts/build.sh release.
#
# The books are those of ledger_trial_balance.sh --books (default 400,000 lines, about 114,000
# entries of 2 to 5 lines, over two business years; 2,000 accounts; seed 1), made once per size
# and seed in build/bench-cache. Each run checks a fresh copy of them:
#   posttool check CO --times
# three times; the median of each part is reported: the index rebuild before the checks, the
# checks and repairs, the index rebuild after them, and the whole run's wall time, CPU time and
# peak memory (/usr/bin/time -v). The last line, for report_path.sh, sets the whole run against
# its own two index rebuilds (the medians of the whole wall time and of the two rebuilds' sum):
#   dbcheck WHOLE_SECONDS REBUILDS_SECONDS RATIO 3
#
# The generated books carry no project shares, so the check puts every cost and revenue line
# on project "Y", one new `tema` row each (28,587 at 100,000 lines): the figures are those of
# that repair, not of sound books, which need shares in `posttool gen` first.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
lines=${1:-400000}
accounts=${2:-2000}
seed=${3:-1}
bin=${VORN_BUILD:-$root/build}/bin
[ -x /usr/bin/time ] || { echo "database_check.sh: /usr/bin/time is needed" >&2; exit 2; }
company=$("$root/bench/ledger_trial_balance.sh" --books "$lines" "$accounts" "$seed")
cache=$(dirname "$company")
name=$(basename "$company")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for run in 1 2 3; do
  # A fresh copy of the whole program folder: the company reaches its register through it.
  rm -rf "$work/copy"
  cp -r "$cache" "$work/copy"
  /usr/bin/time -v "$bin/posttool" check "$work/copy/$name" --times > "$work/rows.txt" 2> "$work/err.txt" ||
    { cat "$work/err.txt" >&2; exit 1; }
  awk -F': ' '/index rebuild before/ { b = $2 + 0 } /checks and repairs/ { c = $2 + 0 } /index rebuild after/ { a = $2 + 0 }
              /Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0; for (i = 1; i <= n; ++i) s = s * 60 + p[i]; w = s }
              /User time \(seconds\)|System time \(seconds\)/ { u += $2 }
              /Maximum resident set size/ { m = $2 / 1024 }
              END { printf "%.3f %.3f %.3f %.3f %.3f %.1f %.3f\n", b, c, a, w, u, m, b + a }' "$work/err.txt"
done > "$work/runs.txt"
median() { cut -d' ' -f"$1" "$work/runs.txt" | sort -n | sed -n 2p; }
echo "$lines lines, $accounts accounts, seed $seed; $(wc -l < "$work/rows.txt") report rows;" \
  "median of 3 runs; load average $(cut -d' ' -f1 /proc/loadavg) on $(nproc) cores"
printf 'index rebuild before  %9s s\n' "$(median 1)"
printf 'checks and repairs    %9s s\n' "$(median 2)"
printf 'index rebuild after   %9s s\n' "$(median 3)"
printf 'whole check           %9s s wall %9s s cpu %9s MB\n' "$(median 4)" "$(median 5)" "$(median 6)"
awk -v w="$(median 4)" -v r="$(median 7)" 'BEGIN { printf "dbcheck %.3f %.3f %.2f 3\n", w, r, w / r }'
