#!/usr/bin/env bash
# currency_tables_same.sh BEFORE AFTER [ENTRIES [PAYMENTS]]: whether two builds of posttool
# write the same bytes for the exchange-difference bulk run, run by hand when the bulk run or
# the engine under it is made faster. Each build runs `posttool fx bulk` over the bank journals
# B00 and B02 (where `posttool gen --fx` settles) of its own fresh copy of currency.sh's company
# (run that first, with the same sizes: it makes the company in build/bench-cache), then runs
# it again, which finds every payment linked; after each run every .dbf, .cdx and .fpt of the
# two copies is compared with cmp, and so is what each run printed. Exit 0 when all is the same.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/compare_copies.sh
source bench/compare_copies.sh
before=$(realpath "$1") after=$(realpath "$2")
entries=${3:-100000}
payments=${4:-10000}
cache=$PWD/build/bench-cache/currency-$entries-$payments
[ -f "$cache/ready" ] || { echo "no $cache: run bench/currency.sh $entries $payments first" >&2; exit 2; }

make_copies "$cache"
for step in bulk again; do
  for side in before after; do
    tool=${!side}
    for journal in B00 B02; do
      "$tool" fx "$work/$side/DEMO" bulk --journal "$journal" >> "$work/$side.$step.out"
    done
  done
  compare_copies "$step"
done
if [ "$differ" = 0 ]; then echo "the same bytes"; else echo "DIFFERENT"; fi
exit "$differ"
