#!/usr/bin/env bash
# designed_tables.sh [LINES [ENTRIES [VOUCHERS]]]: a designed table, the cash report, the invoice
# quick search and the posting of a cash voucher, each against the list or command of ours that
# reads or writes the same, run by hand (never in the test suite), after
#   ./scripts/build.sh release posttool dbftool etalonbuild
#
# The books of `ledger_trial_balance.sh --books LINES` (default 1,000,000 lines; cached) carry a
# designed table of 20 item rows (every class and longer prefixes of accounts with lines, the
# five value kinds in turn) and 10 sum rows (sums of sums among them), once as a date-range
# table and once as a yearly one, loaded the first time. A second company, the demo company
# filled by `posttool gen --entries ENTRIES --lines-per-entry 4 --accounts 2000 --seed 1`
# (default 100,000), gets a petty-cash folder whose desk 01 holds VOUCHERS payment vouchers of
# three lines each (default 100,000 and 300,000 lines, made by `dbftool load`). Both are made
# once under build/bench-cache; the second is copied for each run, which posts vouchers.
#
# Before any timing the figures are checked: every row of the table against the accounts' debit
# and credit in trial balance I without the opening, the year's months against the year; the cash
# report's closing against the journal's balance of the account; the quick searches find rows;
# the posted voucher names its three accounts. Each pair then runs three times in one run of the
# script under /usr/bin/time -v; the medians of wall time, CPU time and peak memory are printed,
# one line per figure, and each ratio with its target:
#   table, one column    tabla of the period          / fkiv --accounts all of it   (within 1.5)
#   table, by months     tabla of the year, monthly   / fkiv --accounts all of it   (within 2)
#   cash report          hpjel of the busiest cash account / fkarton of it          (no slower)
#   quick search         szlalist by partner, by one month / export of the company (no slower;
#                        a tenth of it for one month)
#   voucher              voucher of the desk's last numbers / add of the same lines (within 2)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
lines=${1:-1000000}
entries=${2:-100000}
vouchers=${3:-100000}
bin=$root/build/bin
out=$root/build/etalon-out
for tool in posttool dbftool etalonbuild; do
  [ -x "$bin/$tool" ] || { echo "designed_tables.sh: build first (./scripts/build.sh release)" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "designed_tables.sh: /usr/bin/time is needed" >&2; exit 2; }
# shellcheck source=bench/demo_program.sh
source "$root/bench/demo_program.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# load DBF CSV: rows appended to a table of the company, its index (where it has one) rebuilt.
load() {
  "$bin/dbftool" load "$1" "$2" > /dev/null
  if ls "${1%.dbf}".cdx > /dev/null 2>&1; then "$bin/dbftool" reindex "$1" > /dev/null; fi
}

# ---- The books and their designed tables ------------------------------------------------------
company=$("$root/bench/ledger_trial_balance.sh" --books "$lines")
cache=$(dirname "$company")
journal=$cache/books.journal
year=$(tail -n 200 "$journal" | grep -E '^[0-9]{4}-' | tail -n 1 | cut -c1-4)
from=${year}0301
to=${year}0930
if [ ! -f "$cache/tabla-ready" ]; then
  # Tables "97" (a date range) and "98" (a business year) with the same rows, beside whatever the
  # demo company keeps.
  python3 - "$journal" "$work" <<'PY'
import os, re, sys
journal, work = sys.argv[1], sys.argv[2]
accounts = set()
for line in open(journal, encoding="utf-8"):
    m = re.match(r"^\s+\(?(\S+?)\)?\s\s", line)
    if m: accounts.add(m.group(1))
items = [str(c) for c in range(1, 10)]
for width in (2, 3):
    seen = set()
    for a in sorted(accounts):
        if len(a) > width and a[0] not in seen and len(seen) < (6 if width == 2 else 5):
            seen.add(a[0]); items.append(a[:width])
assert len(items) == 20, items
rows, terms = [], []
for i, prefix in enumerate(items):
    n = 10 * (i + 1)
    rows.append((n, "Tetel %d" % n, 1)); terms.append((n, 0, prefix, i % 5 + 1, 0))
sums = {300: [(n, 1) for n in range(10, 100, 10)], 310: [(100, 1), (110, 2)], 320: [(120, 1), (130, 1), (140, 2)],
        330: [(150, 1), (160, 2)], 340: [(170, 1), (180, 1), (190, 1), (200, 2)], 350: [(300, 1), (310, 2)],
        360: [(320, 1), (330, 1)], 370: [(350, 1), (360, 2)], 380: [(340, 1), (370, 1), (10, 2)],
        390: [(380, 1), (300, 2)]}
for n, parts in sums.items():
    rows.append((n, "Osszeg %d" % n, 2))
    for sor, op in parts: terms.append((n, sor, "", 0, op))
with open(os.path.join(work, "tablfej.csv"), "w") as f:
    f.write("KOD,NEV,IDOSZAK\n97,Bench idoszak,1\n98,Bench ev,2\n")
with open(os.path.join(work, "tabltet.csv"), "w") as f:
    f.write("KOD,SORSZ,NEV,JELLEMZO\n")
    for kod in ("97", "98"):
        for n, nev, j in rows: f.write("%s,%d,%s,%d\n" % (kod, n, nev, j))
with open(os.path.join(work, "tabltet1.csv"), "w") as f:
    f.write("KOD,SORSZ,SOR,SZAMLA,ERTEK,MUVELET\n")
    for kod in ("97", "98"):
        for n, sor, szamla, ertek, op in terms: f.write("%s,%d,%d,%s,%d,%d\n" % (kod, n, sor, szamla, ertek, op))
PY
  for table in tablfej tabltet tabltet1; do load "$company/$table.dbf" "$work/$table.csv"; done
  echo "tables 97 and 98 loaded" > "$cache/tabla-ready"
fi

# ---- The voucher company -----------------------------------------------------------------------
vcache=$root/build/bench-cache/designed-tables-$entries-$vouchers
vcompany=$vcache/DEMO
hp=$vcache/drives/penz/DEMO
if [ ! -f "$vcache/ready" ]; then
  rm -rf "$vcache"
  mkdir -p "$vcache" "$hp"
  lay_out_demo_program "$vcache"
  "$bin/posttool" gen "$vcompany" --entries "$entries" --lines-per-entry 4 --accounts 2000 --seed 1 > /dev/null
  "$bin/posttool" export "$vcompany" --journal-file "$vcache/books.journal" 2> /dev/null
  # The petty-cash folder: drive D, folder "penz", the company's code.
  "$bin/dbftool" dump "$vcompany/razon.dbf" > "$work/razon.csv"
  python3 - "$work/razon.csv" <<'PY'
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1], encoding="utf-8")))
rows[0].update({"REND_DRV": "D", "REND_DIR": "penz", "CEG_KOD": "DEMO"})
with open(sys.argv[1], "w", encoding="utf-8", newline="") as f:
    w = csv.DictWriter(f, fieldnames=list(rows[0].keys())); w.writeheader(); w.writerows(rows)
PY
  "$bin/dbftool" zap "$vcompany/razon.dbf" > /dev/null
  load "$vcompany/razon.dbf" "$work/razon.csv"
  "$bin/dbftool" dump "$vcompany/szamla.dbf" > "$work/szamla.csv"
  cut -d, -f1 "$work/szamla.csv" | grep -x 381 > /dev/null || "$bin/posttool" account "$vcompany" 381 "Pénztár" > /dev/null
  "$bin/dbftool" create "$hp/HP_FEJ.DBF" X:C:1:0 > /dev/null
  "$bin/dbftool" create "$hp/PENZTAR.DBF" KOD:C:2:0 NEV:C:20:0 DNEM:C:3:0 > /dev/null
  "$bin/dbftool" create "$hp/UGYFEL.DBF" KOD:C:6:0 NEV:C:30:0 > /dev/null
  "$bin/dbftool" create "$hp/HPFEJ01.DBF" B_K:C:1:0 SORSZAM:C:7:0 KELTE:C:8:0 UGYFEL:C:6:0 NEV:C:30:0 \
    STORNO:C:8:0 TAZON:C:6:0 > /dev/null
  "$bin/dbftool" create "$hp/HPTET01.DBF" B_K:C:1:0 SORSZAM:C:7:0 SOR:N:2:0 KONTIRKOD:C:4:0 SZAMLA:C:10:0 \
    SZOVEG:C:40:0 ERTEK:N:14:2 > /dev/null
  printf 'KOD,NEV,DNEM\n01,Kozponti,HUF\n' > "$work/penztar.csv"
  "$bin/dbftool" load "$hp/PENZTAR.DBF" "$work/penztar.csv" > /dev/null
  # Three cost accounts that carry lines, one for each line of every voucher.
  vyear=$(tail -n 200 "$vcache/books.journal" | grep -E '^[0-9]{4}-' | tail -n 1 | cut -c1-4)
  python3 - "$vcache/books.journal" "$work" "$vouchers" "$vyear" <<'PY'
import os, re, sys
journal, work, count, year = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
accounts = sorted({m.group(1) for m in (re.match(r"^\s+(5\d+)\s\s", l) for l in open(journal, encoding="utf-8")) if m})
pick = accounts[:3]
assert len(pick) == 3, accounts
with open(os.path.join(work, "hpfej.csv"), "w") as f:
    f.write("B_K,SORSZAM,KELTE,UGYFEL,NEV,STORNO,TAZON\n")
    for n in range(1, count + 1): f.write("K,%07d,%s0315,,,,\n" % (n, year))
with open(os.path.join(work, "hptet.csv"), "w") as f:
    f.write("B_K,SORSZAM,SOR,KONTIRKOD,SZAMLA,SZOVEG,ERTEK\n")
    for n in range(1, count + 1):
        for s, a in enumerate(pick, 1): f.write("K,%07d,%d,,%s,Bench,%d.00\n" % (n, s, a, 100 * s + n % 7))
with open(os.path.join(work, "accounts"), "w") as f: f.write(" ".join(pick) + "\n" + year + "\n")
PY
  "$bin/dbftool" load "$hp/HPFEJ01.DBF" "$work/hpfej.csv" > /dev/null
  "$bin/dbftool" load "$hp/HPTET01.DBF" "$work/hptet.csv" > /dev/null
  rm -f "$hp"/*.cdx "$hp"/*.CDX
  cp "$work/accounts" "$vcache/accounts"
  echo "made by posttool gen --entries $entries and dbftool load of $vouchers vouchers" > "$vcache/ready"
fi
read -r -a voucher_accounts < <(sed -n 1p "$vcache/accounts")
vyear=$(sed -n 2p "$vcache/accounts")
# Posting links each voucher: every run posts on a copy, so the cache stays unposted.
cp -r "$vcache" "$work/v"
vcompany=$work/v/DEMO
export VORN_DRIVE_ROOT=$work/v/drives

# ---- Agreement before timing ------------------------------------------------------------------------
p=("$bin/posttool")
"${p[@]}" report "$company" tabla --table 97 --from "$from" --to "$to" > "$work/tabla1.csv"
"${p[@]}" report "$company" fkiv --accounts all --opening N --from "$from" --to "$to" > "$work/fkiv1.csv"
"${p[@]}" report "$company" tabla --table 98 --year "$year" --layout 2 > "$work/tabla2.csv"
"${p[@]}" report "$company" fkiv --accounts all --opening N --from "${year}0101" --to "${year}1231" > "$work/fkiv2.csv"
"$bin/dbftool" dump "$company/tabltet1.dbf" > "$work/terms.csv"
cash=$(python3 - "$journal" <<'PY'
import collections, re, sys
n = collections.Counter(m.group(1) for m in (re.match(r"^\s+\(?(38\S*?)\)?\s\s", l) for l in open(sys.argv[1], encoding="utf-8")) if m)
# The cash accounts are 381 and below it; the bank's 384 only when the books have no cash account.
cash = [(c, a) for a, c in n.items() if a.startswith("381")] or [(c, a) for a, c in n.items()]
print(max(cash)[1])
PY
)
"${p[@]}" report "$company" hpjel --accounts "$cash" --from "$from" --to "$to" > "$work/hpjel.csv"
python3 - "$work" "$journal" "$cash" "$to" <<'PY' || exit 1
import csv, os, sys
work, journal, cash, to = sys.argv[1:5]
def rows(name): return list(csv.reader(open(os.path.join(work, name), encoding="utf-8")))[3:]
def books(name):
    out = {}
    for r in rows(name):
        if r[2] == "0" and r[4]: out[r[4]] = (float(r[6] or 0), float(r[7] or 0))
    return out
terms = [t for t in csv.DictReader(open(os.path.join(work, "terms.csv"), encoding="utf-8")) if t["KOD"] == "97"]
order = sorted({int(t["SORSZ"]) for t in terms})
def expected(b):
    v = {}
    for n in order:
        own = [t for t in terms if int(t["SORSZ"]) == n]
        if int(own[0]["SOR"]) == 0:
            p, kind = own[0]["SZAMLA"].strip(), int(own[0]["ERTEK"])
            d = sum(x[0] for a, x in b.items() if a.startswith(p)); c = sum(x[1] for a, x in b.items() if a.startswith(p))
            v[n] = {1: d, 2: c, 3: (c - d if p[0] in "49" else d - c), 4: d - c, 5: c - d}[kind]
    while len(v) < len(order):
        for n in order:
            own = [t for t in terms if int(t["SORSZ"]) == n]
            if n not in v and all(int(t["SOR"]) in v for t in own):
                v[n] = sum(v[int(t["SOR"])] * (1 if t["MUVELET"] == "1" else -1) for t in own)
    return v
def table(name, months):
    got = [r for r in rows(name) if r[0] != "9999998"]
    return {n: (sum(float(x or 0) for x in r[6:18]) if months else float(r[6] or 0)) for n, r in zip(order, got)}
bad = False
for tname, fname, months in (("tabla1.csv", "fkiv1.csv", False), ("tabla2.csv", "fkiv2.csv", True)):
    want, got = expected(books(fname)), table(tname, months)
    diff = [n for n in order if abs(want[n] - got.get(n, 0)) > 0.005 * (12 if months else 1)]
    if diff:
        bad = True
        print(f"{tname} disagrees with {fname} on rows {diff[:10]}", file=sys.stderr)
    else:
        print(f"{tname}: every row of {len(order)} agrees with trial balance I", file=sys.stderr)
balance = 0.0
for line in open(journal, encoding="utf-8"):
    if line[:1].isdigit(): date = line[:10].replace("-", "")
    elif line.startswith("    ") and line.split()[0].strip("()") == cash and date <= to: balance += float(line.split()[1])
closing = float(rows("hpjel.csv")[-1][7] or 0)
if abs(closing - balance) > 0.005:
    bad = True
    print(f"cash report closing {closing}, the journal's balance of {cash} {balance}", file=sys.stderr)
else:
    print(f"cash report of {cash}: its closing {closing} is the journal's balance", file=sys.stderr)
sys.exit(1 if bad else 0)
PY
partner=$("$bin/dbftool" dump "$vcompany/tetel.dbf" | python3 -c '
import collections, csv, sys
n = collections.Counter(r["KOD"].strip() for r in csv.DictReader(sys.stdin) if r["KOD"].strip() and r["NAPLO"][:1] in "ES")
print(n.most_common(1)[0][0])')
month_from=${vyear}0301
month_to=${vyear}0331
for search in "--partner $partner" "--from $month_from --to $month_to"; do
  # shellcheck disable=SC2086
  found=$("${p[@]}" report "$vcompany" szlalist $search | tail -n +4 | wc -l)
  echo "quick search $search: $found rows" >&2
  [ "$found" -gt 0 ] || { echo "designed_tables.sh: the quick search found nothing" >&2; exit 1; }
done
t_args=()
total=0
for s in 1 2 3; do
  amount=$((100 * s + vouchers % 7))
  t_args+=(--t "${voucher_accounts[$((s - 1))]}=$amount")
  total=$((total + amount))
done
id=$("${p[@]}" voucher "$vcompany" --journal P00 --desk 01 --side K --number "$vouchers" 2> "$work/voucher.err") ||
  { cat "$work/voucher.err" >&2; exit 1; }
shown=$("${p[@]}" show "$vcompany" "$id")
for a in "${voucher_accounts[@]}" 381; do
  grep -q "$a" <<< "$shown" || { echo "designed_tables.sh: voucher entry $id lacks $a" >&2; exit 1; }
done
echo "voucher $vouchers posted as $id with ${voucher_accounts[*]} against 381" >&2

# ---- Timing -------------------------------------------------------------------------------------
# shellcheck source=bench/timing.sh
source "$root/bench/timing.sh"
declare -A wall cpu mem
record() {  # name: the medians of $work/runs.txt, printed on one line
  wall[$1]=$(cut -d' ' -f1 "$work/runs.txt" | median3)
  cpu[$1]=$(cut -d' ' -f2 "$work/runs.txt" | median3)
  mem[$1]=$(cut -d' ' -f3 "$work/runs.txt" | median3)
  printf '%-28s %9s s wall %9s s cpu %9s MB\n' "$1" "${wall[$1]}" "${cpu[$1]}" "${mem[$1]}"
}
timed() {  # name command...
  local name=$1
  shift
  for run in 1 2 3; do measure "$@"; done > "$work/runs.txt"
  record "$name"
}
ratio() {  # ours theirs target-text limit
  awk -v o="$1" -v t="$2" -v ow="${wall[$1]}" -v tw="${wall[$2]}" -v oc="${cpu[$1]}" -v tc="${cpu[$2]}" \
      -v text="$3" -v limit="$4" \
      'BEGIN { r = ow / (tw > 0 ? tw : 0.001)
               printf "%s / %s: %.2f wall, %.2f cpu (target %s): %s\n", o, t, r, oc / (tc > 0 ? tc : 0.001), text,
                      (r <= limit ? "met" : "not met") }'
}
echo "$lines lines, $entries entries, $vouchers vouchers; period $from - $to; median of 3 runs;" \
  "load average $(cut -d' ' -f1 /proc/loadavg) on $(nproc) cores"
timed "table, one column" "${p[@]}" report "$company" tabla --table 97 --from "$from" --to "$to"
timed "trial balance I" "${p[@]}" report "$company" fkiv --accounts all --from "$from" --to "$to"
timed "table, by months" "${p[@]}" report "$company" tabla --table 98 --year "$year" --layout 2
timed "trial balance I, the year" "${p[@]}" report "$company" fkiv --accounts all --from "${year}0101" --to "${year}1231"
timed "cash report $cash" "${p[@]}" report "$company" hpjel --accounts "$cash" --from "$from" --to "$to"
timed "account card $cash" "${p[@]}" report "$company" fkarton --accounts "$cash" --from "$from" --to "$to"
timed "quick search, partner" "${p[@]}" report "$vcompany" szlalist --partner "$partner"
timed "quick search, one month" "${p[@]}" report "$vcompany" szlalist --from "$month_from" --to "$month_to"
timed "export" "${p[@]}" export "$vcompany" --journal-file "$work/export.journal"
# Each voucher run posts one more of the desk's last vouchers; each add one entry of the same lines.
for run in 1 2 3; do
  measure "${p[@]}" voucher "$vcompany" --journal P00 --desk 01 --side K --number "$((vouchers - run))"
done > "$work/runs.txt"
record "voucher"
timed "add" "${p[@]}" add "$vcompany" --journal P00 --kelte "${vyear}0315" "${t_args[@]}" --k "381=$total"
ratio "table, one column" "trial balance I" "within 1.5" 1.5
ratio "table, by months" "trial balance I, the year" "within 2" 2
ratio "cash report $cash" "account card $cash" "no slower" 1
ratio "quick search, partner" "export" "no slower" 1
ratio "quick search, one month" "export" "a tenth" 0.1
ratio "voucher" "add" "within 2" 2
