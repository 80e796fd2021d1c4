#!/usr/bin/env bash
# ledger_lists.sh [BUILD] [--lines N]: the general journal, the custom-filter list, the invoice
# list and the aging list against trial balance I on the same books, run by hand (never in the
# test suite), after
#   VORN_JOBS=3 ./scripts/build.sh release posttool etalonbuild
# BUILD is the build folder (else VORN_BUILD, else build/); the books are the ones that
# `bench/ledger_trial_balance.sh --books N` makes and caches there (N = 1,000,000 lines by
# default, 2,000 accounts, seed 1: making them takes minutes); a smaller --lines makes and
# times smaller books of their own.
#
# The custom filter "B28" (every 28th entry, `posttool filter --every 28`: about 10,000 of the
# 285,841 entries of the default books) is added to the cached books once; it changes nothing
# that the trial balances read. The general journal numbers the month's entries (`SORSZAMOZ`)
# on each run, which gives the same numbers each time.
#
# In one run, each list runs once untimed and then three times with /usr/bin/time -v; the
# median wall time, CPU time and peak memory are reported, and each against trial balance I as
# bench/ledger_trial_balance.sh runs it (1 March to 30 September of the second year):
#   journal        report fnaplo --journal X, March of the second year
#   filter list    report szurolst --filter B28 --columns JABE over both years
#   invoices       report vszlista, customers by partners, the second year on the invoice date,
#                  settled up to a fixed today (31 December of the second year)
#   invoices print the same with --print 1 (with the settlements)
#   aging          report hidol, customers by partners at 31 December of the second year, band 7
#   aging print    the same with --print 1
# Targets, as ratios to trial balance I: the invoice and aging lists without print and the
# filter list at most 1x, the journal at most 2x, the prints at most 3x; peak memory of each at
# most 1.5x. A figure over its target is marked "over"; the script still ends with 0.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
lines=1000000
build=${VORN_BUILD:-$root/build}
while [ $# -gt 0 ]; do
  case "$1" in
    --lines) lines=$2; shift 2 ;;
    -*) echo "usage: ledger_lists.sh [BUILD] [--lines N]" >&2; exit 2 ;;
    *) build=$(cd "$1" && pwd); shift ;;
  esac
done
bin=$build/bin
[ -x "$bin/posttool" ] || { echo "ledger_lists.sh: build posttool first (./scripts/build.sh release)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "ledger_lists.sh: /usr/bin/time is needed" >&2; exit 2; }

company=$(VORN_BUILD=$build "$root/bench/ledger_trial_balance.sh" --books "$lines")
cache=$(dirname "$company")
year=$(tail -n 200 "$cache/books.journal" | grep -E '^[0-9]{4}-' | tail -n 1 | cut -c1-4)
first=$((year - 1))
if [ ! -f "$cache/filter-B28" ]; then
  "$bin/posttool" filter "$company" B28 --name "Every 28th entry" --every 28 > "$cache/filter-B28"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=bench/timing.sh
source "$root/bench/timing.sh"

report=("$bin/posttool" report "$company")
declare -A cmd target
names=("trial balance I" "journal" "filter list" "invoices" "invoices print" "aging" "aging print")
cmd["trial balance I"]="fkiv --accounts all --opening I --from ${year}0301 --to ${year}0930"
cmd["journal"]="fnaplo --journal X --from ${year}0301 --to ${year}0331"
cmd["filter list"]="szurolst --filter B28 --columns JABE --from ${first}0101 --to ${year}1231"
invoices="vszlista --kind V --basis 1 --from ${year}0101 --to ${year}1231 --cutoff today --today ${year}1231"
invoices+=" --by partners --select all"
cmd["invoices"]=$invoices
cmd["invoices print"]="$invoices --print 1"
aging="hidol --kind V --cutoff ${year}1231 --band 7 --by partners --select all --today ${year}1231"
cmd["aging"]=$aging
cmd["aging print"]="$aging --print 1"
target=(["journal"]=2 ["filter list"]=1 ["invoices"]=1 ["invoices print"]=3 ["aging"]=1 ["aging print"]=3)
memory_target=1.5

declare -A wall cpu mem rows
for name in "${names[@]}"; do
  # shellcheck disable=SC2206  # the answers are words without blanks
  args=(${cmd[$name]})
  "${report[@]}" "${args[@]}" > "$work/out.csv"  # the untimed run; its output tells the rows
  rows[$name]=$(wc -l < "$work/out.csv")
  timed3 "$name" "${report[@]}" "${args[@]}"
done

echo "$lines lines; second year $year; median of 3 runs after one untimed;" \
  "load average $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
for name in "${names[@]}"; do
  awk -v n="$name" -v w="${wall[$name]}" -v c="${cpu[$name]}" -v m="${mem[$name]}" -v r="${rows[$name]}" \
      -v tw="${wall["trial balance I"]}" -v tm="${mem["trial balance I"]}" -v t="${target[$name]:-}" \
      -v mt="$memory_target" '
    BEGIN {
      printf "%-15s %8.2f s wall %8.2f s cpu %8.1f MB %8d lines", n, w, c, m, r
      if (t == "") { print "   (the reference)"; exit }
      rw = w / (tw > 0 ? tw : 0.001); rm = m / tm
      printf "   %5.2fx wall (<= %sx: %s)   %5.2fx memory (<= %sx: %s)\n", rw, t, (rw <= t ? "ok" : "over"),
             rm, mt, (rm <= mt ? "ok" : "over")
    }'
done
