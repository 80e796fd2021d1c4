#!/usr/bin/env bash
# import_tables_same.sh BEFORE AFTER [INVOICES [ENTRIES]]: whether two builds of posttool write
# the same bytes for one import, run by hand when the import or the engine under it is made
# faster. Each build posts the export of invoice_import.sh (run that first: it makes the
# company and the export in build/bench-cache) into its own fresh copy of the company, then
# imports it again; every .dbf, .cdx and .fpt of the two copies is compared with cmp, after
# each of the two imports, and so is what each import printed. Exit 0 when all is the same.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/compare_copies.sh
source bench/compare_copies.sh
before=$1 after=$2
invoices=${3:-1000}
entries=${4:-100000}
cache=$PWD/build/bench-cache/invoice-import-$invoices-$entries
file=$cache/szamlak-$invoices.xml
[ -f "$cache/ready" ] || { echo "no $cache: run bench/invoice_import.sh $invoices $entries first" >&2; exit 2; }

make_copies "$cache"
for step in posting again; do
  "$before" import "$work/before/DEMO" "$file" --journal E00 > "$work/before.$step.out"
  "$after" import "$work/after/DEMO" "$file" --journal E00 > "$work/after.$step.out"
  compare_copies "$step"
done
if [ "$differ" = 0 ]; then echo "the same bytes"; else echo "DIFFERENT"; fi
exit "$differ"
