#!/usr/bin/env bash
# currency.sh [ENTRIES [PAYMENTS]]: the exchange-difference bulk run and the currency usage
# lists against their references, run by hand (never in the test suite), after
#   ./scripts/build.sh release posttool etalonbuild bench_posting_store
#
# The company is the demo company filled by `posttool gen --entries ENTRIES --fx PAYMENTS
# --seed 1` (defaults 100,000 and 10,000), made once in build/bench-cache. Each round, in the
# same run of this script, timed with /usr/bin/time (the lists wall time and peak memory, the
# first two wall and CPU time):
#   bulk      posttool fx bulk over both bank journals of a fresh copy (F6 without a screen,
#             every payment's row, its store, the residue run)
#   entries   the bulk run's reference: as many two-line forint entries as it posted differences
#             (311 against 454, no cost account, so no share), through the header store and the
#             line writer in one process (`posttool add --repeat N`) on a fresh copy of the same
#             company
#   fifo11, fifo2
#             posttool report fifo11|fifo2 over the FIFO account's business year
#   nyilvarl  posttool report nyilvarl over the registered-rate (mode 4) account's year
#   atlagarl  posttool report atlagarl over the euro bank accounts of mode 2, or when the books
#             have none (gen makes none) over the registered-rate account
#   card      posttool report dfkarton of the same account and year: each list's reference
# five rounds (VORN_ROUNDS=N sets another count); the median of each is reported. Also printed,
# for orientation, the old reference: bench_posting_store's one-process four-line invoice (p50)
# in its own company, times the differences posted. Targets: the bulk run within 1.5 times its
# reference; each list within 1.5 times the card of its account.
#
# VORN_CALLGRIND=1 adds the instruction counts of both sides, one run each under
# `valgrind --tool=callgrind` on fresh copies: a figure the machine's load does not move (use a
# smaller company, e.g. `currency.sh 10000 1000`; at full size it takes minutes).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
entries=${1:-100000}
payments=${2:-10000}
bin=$root/build/bin
out=$root/build/etalon-out
cache=$root/build/bench-cache/currency-$entries-$payments
company=$cache/DEMO
# shellcheck source=bench/demo_program.sh
source "$root/bench/demo_program.sh"

cached_demo_company "$cache" --entries "$entries" --fx "$payments" --seed 1

# The euro accounts by valuation mode, and the bank journals, as the generated books hold them.
read -r fifo registered average year journals < <(
  python3 - "$bin/dbftool" "$company" << 'EOF'
import csv, subprocess, sys
dbftool, company = sys.argv[1], sys.argv[2]
def rows(table):
    text = subprocess.run([dbftool, "dump", f"{company}/{table}.dbf"], capture_output=True, check=True).stdout
    return csv.DictReader(text.decode("utf-8", "replace").splitlines())
by_mode = {}
for r in rows("szamla"):
    if r["DNEM"].strip() == "EUR" and r["TIPUS"].strip() == "B":  # the bank accounts gen settles through
        by_mode.setdefault(int(r["ERTMOD"] or 0), []).append(r["KOD"].strip())
years = sorted(r["EV"].strip() for r in rows("evek"))
bank = sorted({r["NAPLO"].strip() for r in rows("tetel") if r["DNEM"].strip() == "EUR" and r["NAPLO"].startswith("B")})
print(by_mode.get(1, ["-"])[0], by_mode.get(4, ["-"])[0], ",".join(by_mode.get(2, [])) or "-", years[-1], ",".join(bank))
EOF
)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# list NAME ACCOUNT MODE: the usage list and the card of ACCOUNT over the year, one round each.
list() {
  local name=$1 account=$2 mode=$3
  measure "$name" "$bin/posttool" report "$work/copy/DEMO" "$name" --year "$year" --dnem EUR --mode "$mode" \
    --accounts "$account"
  measure "card-$name" "$bin/posttool" report "$work/copy/DEMO" dfkarton --accounts "${account%%,*}" \
    --from "${year}0101" --to "${year}1231" --dnem EUR
}
# clocked NAME OUT COMMAND...: one run, its standard output appended to OUT, its wall seconds and
# CPU seconds (user and system) one line of $work/NAME.runs; summed NAME adds those lines up into
# one line "WALL CPU" of $work/NAME and starts the next round's.
clocked() {
  local name=$1 output=$2
  shift 2
  /usr/bin/time -a -o "$work/$name.runs" -f '%e %U %S' "$@" >> "$output"
}
summed() {
  awk '{ wall += $1; cpu += $2 + $3 } END { printf "%.3f %.3f\n", wall, cpu }' "$work/$1.runs" >> "$work/$1"
  rm "$work/$1.runs"
}
# The differences the bulk run's output FILE tells posted.
posted_in() { grep -v '^not posted' "$1" | grep -c ' posted ' || true; }
# The reference entry: a general-journal entry of the books' last year, one debit and one credit
# line of forints.
reference_entry=(--journal V00 --kelte "${year}0615" --szoveg "Referencia" --t "311=1000" --k "454=1000")
rounds=${VORN_ROUNDS:-5}
for round in $(seq $rounds); do
  rm -rf "$work/copy"
  cp -r "$cache" "$work/copy"
  rm -f "$work/bulk.out.all"
  for j in ${journals//,/ }; do
    clocked bulk "$work/bulk.out.all" "$bin/posttool" fx "$work/copy/DEMO" bulk --journal "$j"
  done
  summed bulk
  posted=$(posted_in "$work/bulk.out.all")
  rm -rf "$work/copy-entries" "$work/entries.out"
  cp -r "$cache" "$work/copy-entries"
  clocked entries "$work/entries.out" "$bin/posttool" add "$work/copy-entries/DEMO" "${reference_entry[@]}" --repeat "$posted"
  summed entries
  [ "$(wc -l < "$work/entries.out")" = "$posted" ] || { echo "currency.sh: the reference stored too few entries" >&2; exit 1; }
  if [ "$fifo" != - ]; then
    list fifo11 "$fifo" 1
    list fifo2 "$fifo" 1
  fi
  [ "$registered" != - ] && list nyilvarl "$registered" 4
  # The generated books have no euro account of mode 2: the registered account's movements,
  # listed at their average rate, stand in for one.
  list atlagarl "${average/#-/$registered}" 2
done

# The line writer: one process storing forint invoices into a company of 100,000 entries.
store_ms=$("$bin/bench_posting_store" --benchmark_filter='BM_StoreForintInvoice/1/' --benchmark_format=csv 2> /dev/null |
  python3 -c '
import csv, sys
lines = [l for l in sys.stdin if l.startswith("name,") or l.startswith("\"BM_")]
rows = list(csv.DictReader(lines))
print(rows[0]["p50_ms"] if rows else "nan")' || echo nan)

median() { cut -d' ' -f"$2" "$work/$1" | sort -n | sed -n "$(((rounds + 1) / 2))p"; }
ratio() { if [ "$2" = nan ] || [ -z "$2" ]; then echo nan; else printf '%.2f' "$(echo "$1 / $2" | bc -l)"; fi; }
echo "company of $entries entries and $payments euro settlements (seed 1), year $year, FIFO account $fifo," \
  "registered-rate account $registered, average-rate accounts $average;" \
  "median of $rounds rounds; load average $(cut -d' ' -f1 /proc/loadavg) on $(nproc) cores"
bulk=$(median bulk 1)
echo "NAME OURS REFERENCE RATIO TARGET"
for figure in 1 2; do
  ours=$(median bulk $figure) theirs=$(median entries $figure)
  printf 'fx-bulk-%s-vs-two-line-entries-%s %.2f %.2f %s 1.5\n' "$posted" "$([ $figure = 1 ] && echo wall || echo cpu)" \
    "$ours" "$theirs" "$(ratio "$ours" "$theirs")"
done
reference=$(if [ "$store_ms" = nan ]; then echo nan; else echo "$store_ms * $posted / 1000" | bc -l; fi)
printf 'old reference: bulk run (%s, %s differences posted) %.2f s; four-line invoice %s ms per entry (p50, its own company), %s entries %s s: ratio %s\n' \
  "$journals" "$posted" "$bulk" "$store_ms" "$posted" "$(printf '%.2f' "$reference" 2> /dev/null || echo nan)" \
  "$(ratio "$bulk" "$reference")"
if [ -n "${VORN_CALLGRIND:-}" ]; then
  # instructions COMMAND...: the instructions callgrind counts in one run of COMMAND.
  instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 > /dev/null |
      sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
  }
  rm -rf "$work/copy" "$work/copy-entries"
  cp -r "$cache" "$work/copy"
  cp -r "$cache" "$work/copy-entries"
  ours=0
  for j in ${journals//,/ }; do
    ours=$((ours + $(instructions "$bin/posttool" fx "$work/copy/DEMO" bulk --journal "$j")))
  done
  theirs=$(instructions "$bin/posttool" add "$work/copy-entries/DEMO" "${reference_entry[@]}" --repeat "$posted")
  printf 'fx-bulk-instructions %s %s %s 1.5\n' "$ours" "$theirs" "$(ratio "$ours" "$theirs")"
fi
for name in fifo11 fifo2 nyilvarl atlagarl; do
  [ -f "$work/$name" ] || { echo "$name: no euro bank account of its valuation mode in the books"; continue; }
  t=$(median "$name" 1) c=$(median "card-$name" 1)
  printf '%s %.2f s, %s MB; the card of its account %.2f s, %s MB: ratio %s (target 1.5)\n' "$name" "$t" \
    "$(($(median "$name" 2) / 1024))" "$c" "$(($(median "card-$name" 2) / 1024))" "$(ratio "$t" "$c")"
done
