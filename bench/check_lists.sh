#!/usr/bin/env bash
# check_lists.sh [--build DIR] [LINES] [ACCOUNTS] [SEED]: the check lists, the invoice book,
# the project trial balance and the accounting-data export against their references on one
# generated company. Run by hand (never in the test suite), after
#   ./scripts/build.sh release posttool dbftool etalonbuild
# The build folder is --build DIR, else $VORN_BUILD, else build/; the company is cached there.
#
# The company: the demo company filled by `posttool gen --lines LINES --accounts ACCOUNTS
# --partners 5000 --shares --plant 100 --seed SEED` (defaults 1,000,000 lines, 2,000 accounts,
# seed 1) over two business years, made once per size and seed in DIR/bench-cache, with the
# faults gen planted (kind and id a line) kept beside it.
#
# Before any timing, over both years: "HIVELL" lists exactly the planted "nopair", "partner"
# and "account" entries, "SZLANELK" (customers) the "nopair" ones, "DUPLA" the "dupla" copies,
# the outgoing "SZLAKONY" each "spoiled" number once as its one line without values; and over
# the second year the export's debit and credit per account equal trial balance I's period
# columns (`fkiv --accounts all --opening N`), their totals its total row. A disagreement
# stops the run.
#
# Then, over the second business year, three runs each (median wall, CPU and peak memory,
# /usr/bin/time -v through bench/timing.sh), with its reference and target:
#   nav                      posttool nav             against dbftool dump of tetel, tart and
#                                                     kov in the same run: within 1.5 times
#   dupla, hivell, szlanelk, the collection (--times) against dbftool dump tetel.dbf --tag
#   utkoztet, szlakony out                            kelte: each within 2 times
#   temafok                  every project but "Y", every leaf of classes 5, 8, 9, against the
#                            dumps of tema.dbf --tag temaszamla and tetel.dbf --tag tazon
#                            together: within 2 times
#   dupla over both years    its collection against the one-year collection: within 2.5 times
# The writing of the rows (the report tables' engine) is reported apart, in rows per second.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${VORN_BUILD:-$root/build}
if [ "${1:-}" = "--build" ]; then build=$(cd "$2" && pwd); shift 2; fi
lines=${1:-1000000}
accounts=${2:-2000}
seed=${3:-1}
plant=100
bin=$build/bin
out=$build/etalon-out
for tool in posttool dbftool etalonbuild; do
  [ -x "$bin/$tool" ] || { echo "check_lists.sh: build first (./scripts/build.sh release $tool)" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "check_lists.sh: /usr/bin/time is needed" >&2; exit 2; }
# shellcheck source=bench/demo_program.sh
source "$root/bench/demo_program.sh"
# timing.sh's measure (wall, CPU, peak memory on standard output) replaces demo_program.sh's.
# shellcheck source=bench/timing.sh
source "$root/bench/timing.sh"

cache=$build/bench-cache/check-lists-$lines-$accounts-$seed
company=$cache/DEMO
if [ ! -f "$cache/ready" ]; then
  rm -rf "$cache"
  mkdir -p "$cache"
  lay_out_demo_program "$cache"
  start=$(date +%s.%N)
  "$bin/posttool" gen "$company" --lines "$lines" --accounts "$accounts" --partners 5000 --shares \
    --plant "$plant" --seed "$seed" > "$cache/gen.out"
  "$bin/posttool" verify "$company" > /dev/null || { echo "check_lists.sh: verify found faults" >&2; exit 1; }
  echo "books made in $(echo "$(date +%s.%N) - $start" | bc) s" >&2
  echo "made by posttool gen" > "$cache/ready"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The two business years and the projects, as the generated books hold them.
read -r first second projects < <(
  python3 - "$bin/dbftool" "$company" << 'EOF'
import csv, subprocess, sys
dbftool, company = sys.argv[1], sys.argv[2]
def rows(table):
    text = subprocess.run([dbftool, "dump", f"{company}/{table}.dbf"], capture_output=True, check=True).stdout
    return csv.DictReader(text.decode("utf-8", "replace").splitlines())
years = sorted({r["KELTE"][:4] for r in rows("tetel") if r["KELTE"].strip()})
codes = sorted(r["KOD"].strip() for r in rows("temaszam") if r["KOD"].strip() and not r["KOD"].strip().upper().startswith("Y"))
print(years[0], years[-1], ",".join(codes))
EOF
)
both="--from ${first}0101 --to ${second}1231"
year="--from ${second}0101 --to ${second}1231"
report() { "$bin/posttool" report "$company" "$@"; }

# ---- The checks ----------------------------------------------------------------------------
report hivell $both > "$work/hivell.csv"
report szlanelk --kind V $both > "$work/szlanelk.csv"
report dupla $both > "$work/dupla.csv"
report szlakony --kind out $both > "$work/szlakony.csv"
report fkiv --accounts all --opening N $year > "$work/fkiv.csv"
"$bin/posttool" nav "$company" $year > "$work/nav.paths"
csv_file=$(sed -n 2p "$work/nav.paths")
python3 - "$cache/gen.out" "$work" "$csv_file" << 'EOF'
import csv, io, sys
from collections import Counter, defaultdict
planted, work, nav = sys.argv[1], sys.argv[2], sys.argv[3]
faults = defaultdict(Counter)
for line in open(planted).read().splitlines()[1:]:
    kind, ident = line.split(" ", 1)
    faults[kind][ident] += 1
def rows(name):  # posttool report's CSV: three list lines, then SORAZ, types, SORINFO, CELLAINFO, A..O
    return [r for r in csv.reader(io.StringIO(open(f"{work}/{name}.csv", encoding="utf-8").read()))][3:]
def cell(r, letter): return r[4 + ord(letter) - ord("A")]
def check(what, found, expected):
    if found != expected:
        sys.exit(f"check_lists.sh: {what}: found {sorted(found.items())[:10]}, planted {sorted(expected.items())[:10]}")
check("HIVELL", Counter(cell(r, "B") for r in rows("hivell")), faults["nopair"] + faults["partner"] + faults["account"])
check("SZLANELK", Counter(cell(r, "A") for r in rows("szlanelk")), faults["nopair"])
check("DUPLA", Counter(cell(r, "D") for r in rows("dupla")), faults["dupla"])
check("SZLAKONY", Counter(cell(r, "A") for r in rows("szlakony") if float(cell(r, "I") or 0) == 0), faults["spoiled"])
# The export against trial balance I's period columns (C debit, D credit; the total row apart).
tb, total = {}, None
for r in rows("fkiv"):
    if r[2] == "0": tb[cell(r, "A")] = (float(cell(r, "C") or 0), float(cell(r, "D") or 0))
    else: total = (float(cell(r, "C") or 0), float(cell(r, "D") or 0))
sums = defaultdict(lambda: [0.0, 0.0])
with open(nav, encoding="cp1250", newline="") as f:
    for r in list(csv.reader(f, delimiter=";"))[1:]:
        if r[13]: sums[r[13]][0] += float(r[14].strip().replace(",", "."))
        if r[15]: sums[r[15]][1] += float(r[16].strip().replace(",", "."))
for code in set(tb) | set(sums):
    ours, theirs = sums.get(code, [0, 0]), tb.get(code, (0, 0))
    if abs(ours[0] - theirs[0]) > 0.005 or abs(ours[1] - theirs[1]) > 0.005:
        sys.exit(f"check_lists.sh: export {code}: {ours} against trial balance {theirs}")
all_debit, all_credit = sum(s[0] for s in sums.values()), sum(s[1] for s in sums.values())
if total is None or abs(all_debit - total[0]) > 0.01 or abs(all_credit - total[1]) > 0.01:
    sys.exit(f"check_lists.sh: export totals {all_debit}, {all_credit} against {total}")
print(f"checks: every planted fault listed once, nothing else; export = trial balance I over {len(tb)} accounts", file=sys.stderr)
EOF

# ---- The timings ---------------------------------------------------------------------------
# median_of NAME COMMAND...: three runs; "wall cpu mb" medians.
median_of() {
  local name=$1
  shift
  for _ in 1 2 3; do measure "$@" >> "$work/$name.runs"; done
  for column in 1 2 3; do awk -v c=$column '{ print $c }' "$work/$name.runs" | median3; done | tr '\n' ' '
  echo
}
# collection NAME ARGS...: the median collection and write seconds of `report ARGS --times`, and
# its rows.
collection() {
  local name=$1
  shift
  for _ in 1 2 3; do
    report "$@" --times 2> "$work/$name.times" > /dev/null
    awk '/^collect/ { c = $2 } /^write/ { w = $2 } /^rows/ { r = $2 } END { print c, w, r }' "$work/$name.times" \
      >> "$work/$name.collect"
  done
  for column in 1 2 3; do awk -v c=$column '{ print $c }' "$work/$name.collect" | median3; done | tr '\n' ' '
  echo
}
ratio() { printf "%.2f" "$(echo "$1 / $2" | bc -l)"; }
verdict() { [ "$(echo "$1 <= $2" | bc -l)" = 1 ] && echo "within $2" || echo "OVER $2"; }

echo "load: $(uptime | sed 's/.*load average: //')"
echo "books: $lines lines, $accounts accounts, seed $seed; period ${second}0101-${second}1231"
dumps() { for t in tetel tart kov; do "$bin/dbftool" dump "$company/$t.dbf"; done; }
read -r nav_wall nav_cpu nav_mb < <(median_of nav "$bin/posttool" nav "$company" $year)
read -r dump_wall dump_cpu dump_mb < <(median_of dumps bash -c "$(declare -f dumps); bin=$bin company=$company dumps")
printf '%-22s %8s s wall %8s s CPU %7s MB | dumps %s s wall %s s CPU | %sx: %s\n' nav "$nav_wall" "$nav_cpu" "$nav_mb" \
  "$dump_wall" "$dump_cpu" "$(ratio "$nav_wall" "$dump_wall")" "$(verdict "$(ratio "$nav_wall" "$dump_wall")" 1.5)"

read -r kelte_wall kelte_cpu kelte_mb < <(median_of kelte "$bin/dbftool" dump "$company/tetel.dbf" --tag kelte)
echo "reference: dbftool dump tetel.dbf --tag kelte $kelte_wall s wall, $kelte_cpu s CPU, $kelte_mb MB"
for list in dupla hivell "szlanelk --kind V" utkoztet "szlakony --kind out"; do
  name=${list%% *}
  # shellcheck disable=SC2086
  read -r wall cpu mb < <(median_of "$name-run" "$bin/posttool" report "$company" $list $year)
  # shellcheck disable=SC2086
  read -r collect write rows < <(collection "$name" $list $year)
  per_second=$( [ "$(echo "$write > 0" | bc -l)" = 1 ] && echo "scale=0; $rows / $write" | bc -l || echo -)
  printf '%-22s collect %6s s (%sx: %s) | write %6s s, %s rows, %s rows/s | run %s s wall %s s CPU %s MB\n' \
    "$list" "$collect" "$(ratio "$collect" "$kelte_wall")" "$(verdict "$(ratio "$collect" "$kelte_wall")" 2)" \
    "$write" "$rows" "$per_second" "$wall" "$cpu" "$mb"
done

tema_dumps() { "$bin/dbftool" dump "$company/tema.dbf" --tag temaszamla; "$bin/dbftool" dump "$company/tetel.dbf" --tag tazon; }
read -r td_wall td_cpu td_mb < <(median_of tema_dumps bash -c "$(declare -f tema_dumps); bin=$bin company=$company tema_dumps")
read -r tf_wall tf_cpu tf_mb < <(median_of temafok "$bin/posttool" report "$company" temafok --tema "$projects" \
  --accounts all $year)
printf '%-22s %8s s wall %8s s CPU %7s MB | dumps %s s wall | %sx: %s\n' "temafok ($(echo "$projects" | tr ',' '\n' | wc -l) projects)" \
  "$tf_wall" "$tf_cpu" "$tf_mb" "$td_wall" "$(ratio "$tf_wall" "$td_wall")" "$(verdict "$(ratio "$tf_wall" "$td_wall")" 2)"

# shellcheck disable=SC2086
read -r collect_both _ _ < <(collection dupla-both dupla $both)
read -r collect_one _ _ < <(awk '{ print $1 }' "$work/dupla.collect" | median3)
printf '%-22s collect %6s s against one year %s s | %sx: %s\n' "dupla, both years" "$collect_both" "$collect_one" \
  "$(ratio "$collect_both" "$collect_one")" "$(verdict "$(ratio "$collect_both" "$collect_one")" 2.5)"
