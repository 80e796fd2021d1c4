#!/usr/bin/env bash
# invoice_import.sh [INVOICES [ENTRIES]]: the invoice import against xmllint and the line
# writer, run by hand (never in the test suite), after
#   ./scripts/build.sh release posttool etalonbuild bench_posting_store
#
# The export is `posttool invoices --count INVOICES --items 1-5 --seed 1` (default 10,000), the
# company the demo company filled by `posttool gen --entries ENTRIES --lines-per-entry 4
# --accounts 2000 --seed 1` (default 100,000), both made once in build/bench-cache. Each round,
# in the same run, timed with /usr/bin/time -v (wall time and peak memory):
#   reading  posttool import CO FILE --journal E00 --list   (tidy, tree, list, marks)
#   xmllint  xmllint --noout FILE                           (a tree of the same file, same library)
#   posting  posttool import CO FILE --journal E00          (every invoice posted, on a fresh copy)
#   again    the same import on that copy                   (every invoice marked, nothing written)
# three rounds; the median of each is reported. The line writer's time per entry is
# bench_posting_store's one-process four-line forint invoice (p50), run in the same script.
# Targets: reading within 1.5 times xmllint's time and peak memory; posting at most twice the
# line writer's time per invoice; the second import within 1.1 times the reading.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
invoices=${1:-10000}
entries=${2:-100000}
bin=$root/build/bin
out=$root/build/etalon-out
cache=$root/build/bench-cache/invoice-import-$invoices-$entries
company=$cache/DEMO
# shellcheck source=bench/demo_program.sh
source "$root/bench/demo_program.sh"
file=$cache/szamlak-$invoices.xml

cached_invoice_export "$cache" "$invoices" "$entries"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for round in 1 2 3; do
  measure reading "$bin/posttool" import "$company" "$file" --journal E00 --list
  measure xmllint xmllint --noout "$file"
  rm -rf "$work/copy"
  cp -r "$cache" "$work/copy"
  measure posting "$bin/posttool" import "$work/copy/DEMO" "$file" --journal E00
  measure again "$bin/posttool" import "$work/copy/DEMO" "$file" --journal E00
done
posted=$(grep -c ',konyvelve,' "$work/posting.out" || true)
new_entries=$(grep ',konyvelve,' "$work/posting.out" | cut -d, -f7 | wc -w)
marked=$(grep -c ',mar_konyvelt' "$work/again.out" || true)

# The line writer: one process storing four-line forint invoices into a company of 100,000 entries.
store_ms=$("$bin/bench_posting_store" --benchmark_filter='BM_StoreForintInvoice/1/' --benchmark_format=csv 2> /dev/null |
  python3 -c '
import csv, sys
lines = [l for l in sys.stdin if l.startswith("name,") or l.startswith("\"BM_")]
rows = list(csv.DictReader(lines))
print(rows[0]["p50_ms"] if rows else "nan")' || echo nan)

median() { cut -d' ' -f"$2" "$work/$1" | sort -n | sed -n 2p; }
reading=$(median reading 1) reading_kb=$(median reading 2)
xmllint_s=$(median xmllint 1) xmllint_kb=$(median xmllint 2)
posting=$(median posting 1) posting_kb=$(median posting 2)
again=$(median again 1) again_kb=$(median again 2)
echo "$invoices invoices ($(du -h "$file" | cut -f1) file), company of $entries entries; median of 3 rounds;" \
  "load average $(cut -d' ' -f1 /proc/loadavg) on $(nproc) cores"
echo "posted $posted invoices in $new_entries entries; the second import found $marked marked"
printf '%-34s %9s %9s\n' "" "seconds" "peak MB"
printf '%-34s %9.2f %9.0f\n' "posttool import --list (reading)" "$reading" "$(echo "$reading_kb / 1024" | bc -l)" \
  "xmllint --noout" "$xmllint_s" "$(echo "$xmllint_kb / 1024" | bc -l)" \
  "posttool import (posting)" "$posting" "$(echo "$posting_kb / 1024" | bc -l)" \
  "posttool import again (marked)" "$again" "$(echo "$again_kb / 1024" | bc -l)"
per_invoice=$(echo "($posting - $reading) * 1000 / $invoices" | bc -l)
printf 'reading / xmllint: time %.2f, memory %.2f (target 1.5 each)\n' \
  "$(echo "$reading / $xmllint_s" | bc -l)" "$(echo "$reading_kb / $xmllint_kb" | bc -l)"
printf 'posting per invoice %.3f ms (the reading taken off), line writer %s ms per entry: ratio %s (target 2)\n' \
  "$per_invoice" "$store_ms" \
  "$(if [ "$store_ms" = nan ]; then echo nan; else printf '%.2f' "$(echo "$per_invoice / $store_ms" | bc -l)"; fi)"
printf 'posting per new entry %.3f ms\n' "$(echo "($posting - $reading) * 1000 / $new_entries" | bc -l)"
printf 'second import / reading: %.2f (target 1.1)\n' "$(echo "$again / $reading" | bc -l)"
