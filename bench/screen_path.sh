#!/usr/bin/env bash
# screen_path.sh: the currency module's screen paths on the headless screen, each against the
# same work without a screen in the same run. Run by hand (never in the test suite) after
#   ./scripts/build.sh release posttool dbftool etalonbuild etalon_data bench_fx_bulk_screen bench_import_screen
#
# Rows:
#   fx_bulk_screen: F6 of the exchange-difference screen over the euro payments of the journals
#     the screen's journal picker offers (bench_fx_bulk_screen screen), against the bulk run
#     without a screen on a copy of the same company (bench_fx_bulk_screen reference: the
#     function `posttool fx CO bulk` calls), each with its residue run. The company is the demo
#     company filled by `posttool gen --entries 100000 --fx FX --seed 1`, made once in
#     build/bench-cache/currency-100000-FX (currency.sh makes its own the same way). FX is 2,500
#     ($VORN_FX sets another): gen settles half of them through the bank's main journal, which
#     the picker refuses once the bank journals are subdivided (the demo company's are), so the
#     euro journal the picker offers holds about 1,000 payments. After each round what the two
#     copies hold must be the same (`posttool fx rows` of every journal), or no figure.
#   import_screen: the invoice import from Enter on "Könyvelésre file-t választ" with the path
#     typed to the invoice browse's first screen (bench_import_screen), against the reading alone
#     (OLVAS and the marks, what `posttool import CO FILE --journal E00 --list` runs) in the same
#     process. The export and the company are invoice_import.sh's (cached_invoice_export: 10,000
#     invoices of 1 to 5 items, a company of 100,000 entries).
#
# Each figure is the median of three rounds (seconds inside the programs, their start and the
# copies left out); each row prints one line
#   NAME OURS REFERENCE RATIO TARGET
# with nothing else on it, "over" appended when the ratio misses its target: NAME on wall time,
# NAME.cpu on the thread's CPU time (the work itself, where the wall time on a busy machine holds
# the waits for a core too). Lines starting with "#" tell the load, what was run and each round.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bin=$root/build/bin
# shellcheck disable=SC2034  # read by demo_program.sh
out=$root/build/etalon-out
# shellcheck source=bench/demo_program.sh
source "$root/bench/demo_program.sh"
for tool in posttool dbftool etalonbuild bench_fx_bulk_screen bench_import_screen; do
  [ -x "$bin/$tool" ] || { echo "screen_path.sh: build $tool first" >&2; exit 2; }
done
entries=100000 fx=${VORN_FX:-2500} invoices=10000

work=$(mktemp -d "$root/build/screen-path.XXXXXX")
trap 'rm -rf "$work"' EXIT

median3() { sort -n | sed -n 2p; }
# figure NAME TARGET FILE OURS REFERENCE: the medians of FILE's columns OURS and REFERENCE as a line.
figure() {
  local o r
  o=$(cut -d' ' -f"$4" "$3" | median3)
  r=$(cut -d' ' -f"$5" "$3" | median3)
  awk -v n="$1" -v o="$o" -v r="$r" -v t="$2" \
    'BEGIN { printf "%s %.3f %.3f %.2f %s%s\n", n, o, r, o / r, t, (o / r > t ? " over" : "") }'
}
# row NAME TARGET FILE: FILE holds a round a line "OURS_WALL OURS_CPU REFERENCE_WALL
# REFERENCE_CPU"; the lines NAME and NAME.cpu.
row() {
  echo "# $1 each round (ours wall, CPU; reference wall, CPU): $(paste -sd, "$3")"
  figure "$1" "$2" "$3" 1 3
  figure "$1.cpu" "$2" "$3" 2 4
}

echo "# load: $(uptime | sed 's/.*load average: //') on $(nproc) cores"

# ---- fx_bulk_screen ----------------------------------------------------------------------------
fx_cache=$root/build/bench-cache/currency-$entries-$fx
cached_demo_company "$fx_cache" --entries "$entries" --fx "$fx" --seed 1
# The bank and cash journals holding euro payments with a reference, those the picker offers: a
# main journal ("..00") is refused when its kind has sub-journals.
journals=$(
  python3 - "$bin/dbftool" "$fx_cache/DEMO" << 'EOF'
import csv, subprocess, sys
dbftool, company = sys.argv[1], sys.argv[2]
def rows(table):
    text = subprocess.run([dbftool, "dump", f"{company}/{table}.dbf"], capture_output=True, check=True).stdout
    return csv.DictReader(text.decode("utf-8", "replace").splitlines())
codes = [r["KOD"].strip() for r in rows("naplo")]
subdivided = {c[0] for c in codes if not c.endswith("00")}
paid = {r["NAPLO"].strip() for r in rows("tetel")
        if r["DNEM"].strip() == "EUR" and r["HIVSZAM"].strip() and r["NAPLO"][:1] in "BP"}
print(" ".join(sorted(j for j in paid if not (j.endswith("00") and j[0] in subdivided))))
EOF
)
[ -n "$journals" ] || { echo "screen_path.sh: no euro payments in a journal the picker offers" >&2; exit 1; }
failed=
: > "$work/fx"
for round in 1 2 3; do
  rm -rf "$work/ref" "$work/screen"
  cp -r "$fx_cache" "$work/ref"
  cp -r "$fx_cache" "$work/screen"
  # The screen needs the reference's count of payments it cannot post (bench_fx_bulk_screen,
  # rule 1): the reference goes first in the first round, the two in turns after it.
  # shellcheck disable=SC2086  # the journals are separate arguments
  reference() {
    local line
    line=$("$bin/bench_fx_bulk_screen" reference "$work/ref/DEMO" $journals)
    read -r ref_wall ref_cpu payments posted failed <<< "$line"
  }
  # shellcheck disable=SC2086
  screen() { screen_times=$("$bin/bench_fx_bulk_screen" screen "$work/screen/DEMO" "$failed" $journals); }
  if [ "$round" = 2 ]; then screen; reference; else reference; screen; fi
  echo "$screen_times $ref_wall $ref_cpu" >> "$work/fx"
  for j in $journals; do
    "$bin/posttool" fx "$work/ref/DEMO" rows --journal "$j" > "$work/ref.rows"
    "$bin/posttool" fx "$work/screen/DEMO" rows --journal "$j" > "$work/screen.rows"
    cmp -s "$work/ref.rows" "$work/screen.rows" ||
      { echo "screen_path.sh: journal $j differs after the screen's F6 and the bulk run" >&2;
        diff "$work/ref.rows" "$work/screen.rows" | head >&2; exit 1; }
  done
done
# The copies' pages written back before the next row, so that it does not pay for them.
rm -rf "$work/ref" "$work/screen"
sync
echo "# fx_bulk_screen: journals $journals of a company of $entries entries and $fx euro settlements;" \
  "$payments payments, $posted posted, not posted per journal $failed"
row fx_bulk_screen 1.2 "$work/fx"

# ---- import_screen -----------------------------------------------------------------------------
import_cache=$root/build/bench-cache/invoice-import-$invoices-$entries
cached_invoice_export "$import_cache" "$invoices" "$entries"
: > "$work/import"
for round in 1 2 3; do
  line=$("$bin/bench_import_screen" "$import_cache/DEMO" "$import_cache/szamlak-$invoices.xml")
  read -r screen_wall screen_cpu reading_wall reading_cpu count <<< "$line"
  echo "$screen_wall $screen_cpu $reading_wall $reading_cpu" >> "$work/import"
done
echo "# import_screen: $count invoices ($(du -h "$import_cache/szamlak-$invoices.xml" | cut -f1) file)," \
  "company of $entries entries"
row import_screen 1.2 "$work/import"
