#!/usr/bin/env bash
# report_path.sh [--quick] [BUILD]: what a user waits for one level above the table engine, each
# figure against a reference measured in the same run. Run by hand (never in the test suite) after
# ./scripts/build.sh release bench_report_fill bench_account_card; BUILD is the build folder (default $VORN_BUILD,
# else build/ of this checkout), where the scratch files go too.
#
# Rows measured so far:
#   report_fill: ROWS rows of eight cells (a text, six amounts, a date) through TABLASOR and
#     ADATBEIR into a list's four report tables (bench_report_fill, the template copies and the
#     opens included), against SQLite 3 (python3's sqlite3 module, rollback journal,
#     synchronous=FULL) inserting the same rows and cells into two tables indexed by the same
#     keys (row: code + row id and code + row order; cell: code + row id + column) in one
#     transaction. ROWS is 100,000, a tenth with --quick. Before the figures the rows are read
#     back from both and compared.
#   account_card: the account card of one account carrying CARD lines (every line of it, over
#     both business years) from the card's answers to the viewer's first screen on the headless
#     backend (bench_account_card), against the engine's ordered scan of the same lines by the
#     card's account tag reading the fields the card reads of a line (bench_account_card
#     --scan). The company: the demo company filled by `posttool gen --lines LINES --accounts
#     ACCOUNTS --account-lines CARD --seed SEED` (1,000,000 lines, 2,000 accounts, 100,000 on
#     the account; a tenth of each with --quick; SEED from $VORN_SEED, else 1), made only when
#     missing in BUILD/bench-cache/card-LINES-ACCOUNTS-CARD-SEED. Before the figures the scan
#     must read CARD lines.
#
# Each figure is the median of three runs (wall seconds; peak memory from /usr/bin/time -v, both
# printed on a line of their own starting with "#"), and each row prints one line
#   NAME OURS REFERENCE RATIO TARGET
# with nothing else on it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
quick=0
if [ "${1:-}" = "--quick" ]; then quick=1; shift; fi
build=${1:-${VORN_BUILD:-$root/build}}
build=$(cd "$build" && pwd)
bin=$build/bin
[ -x /usr/bin/time ] || { echo "report_path.sh: /usr/bin/time is needed" >&2; exit 2; }
# The interpreter itself, not a version manager's shim that would add its own start to every run.
python=$(python3 -c 'import sys; print(sys.executable)')
for tool in bench_report_fill bench_account_card posttool etalonbuild; do
  [ -x "$bin/$tool" ] || { echo "report_path.sh: build $tool in $build first" >&2; exit 2; }
done
rows=100000 lines=1000000 accounts=2000 card=100000
[ "$quick" = 1 ] && rows=10000 lines=100000 accounts=200 card=10000
seed=${VORN_SEED:-1}

work=$(mktemp -d "$build/report-path.XXXXXX")
trap 'rm -rf "$work"' EXIT
. "$root/bench/timing.sh"

cat > "$work/sqlite_fill.py" <<'PY'
# The same rows and cells as bench_report_fill, into two indexed SQLite tables in one
# transaction; with a third argument the rows are read back in their order as it writes them.
import sqlite3, sys
rows, path = int(sys.argv[1]), sys.argv[2]
db = sqlite3.connect(path, isolation_level=None)
db.execute("PRAGMA journal_mode=DELETE")
db.execute("PRAGMA synchronous=FULL")
db.execute("CREATE TABLE tabla (tabla TEXT, soraz TEXT, sorrend INTEGER, tipus TEXT, hossz TEXT, tizedes TEXT,"
           " sorinfo INTEGER, cellainfo TEXT, cellakeret TEXT, jellemzo TEXT)")
db.execute("CREATE UNIQUE INDEX tabla_egyediaz ON tabla (tabla, soraz)")
db.execute("CREATE INDEX tabla_sorrend ON tabla (tabla, sorrend)")
db.execute("CREATE TABLE cellak (tabla TEXT, soraz TEXT, cella TEXT, sz TEXT, ertek REAL)")
db.execute("CREATE UNIQUE INDEX cellak_cellak ON cellak (tabla, soraz, cella)")
db.execute("BEGIN")
code = "BENCH   "
def row(i):
    return (code, "%010d" % i, i, "CNNNNNND", "020010010010010010010008", "02222220", 0, "", "", "")
def cells():
    for i in range(1, rows + 1):
        soraz = "%010d" % i
        yield (code, soraz, "A", "Tétel %d" % i, 0)
        for c in range(2, 8):
            yield (code, soraz, "ABCDEFGH"[c - 1], "", round(i * 10.25 + c, 2))
        yield (code, soraz, "H", str(2460000 + i % 365), 0)
db.executemany("INSERT INTO tabla VALUES (?,?,?,?,?,?,?,?,?,?)", (row(i) for i in range(1, rows + 1)))
db.executemany("INSERT INTO cellak VALUES (?,?,?,?,?)", cells())
db.execute("COMMIT")
if len(sys.argv) > 3:
    with open(sys.argv[3], "w", encoding="utf-8") as out:
        for (soraz,) in db.execute("SELECT soraz FROM tabla WHERE tabla = ? ORDER BY tabla, sorrend", (code,)):
            cells = dict((c, (sz, e)) for c, sz, e in
                         db.execute("SELECT cella, sz, ertek FROM cellak WHERE tabla = ? AND soraz = ?", (code, soraz)))
            line = cells["A"][0] + "".join("|%.2f" % cells[c][1] for c in "BCDEFG") + "|" + cells["H"][0]
            out.write(line + "\n")
PY

# The rows first: the same in both, or no figure.
"$bin/bench_report_fill" "$rows" --dump "$work/ours.txt"
"$python" "$work/sqlite_fill.py" "$rows" "$work/check.db" "$work/sqlite.txt"
cmp -s "$work/ours.txt" "$work/sqlite.txt" ||
  { echo "report_path.sh: the report rows differ from SQLite's" >&2; diff "$work/ours.txt" "$work/sqlite.txt" | head >&2; exit 1; }
[ "$(wc -l < "$work/ours.txt")" = "$rows" ] || { echo "report_path.sh: not $rows rows" >&2; exit 1; }

# The account card's company, made once per size and seed.
cache=$build/bench-cache/card-$lines-$accounts-$card-$seed
if [ ! -f "$cache/ready" ]; then
  rm -rf "$cache"
  mkdir -p "$cache"
  cp -r "$build/etalon-out/program/." "$cache/"
  cp -r "$build/etalon-out/etalon" "$cache/etalon"
  cp -r "$build/etalon-out/konyv" "$cache/KONYV"
  printf '[global]\r\nverzio=2024-1.0\r\n' > "$cache/PARAM.INI"
  "$bin/etalonbuild" --company "$root/demo-company" "$root/etalon" "$cache" > /dev/null
  "$bin/posttool" gen "$cache/DEMO" --lines "$lines" --accounts "$accounts" --account-lines "$card" --seed "$seed" \
    > "$cache/gen.txt"
  "$bin/posttool" verify "$cache/DEMO" > /dev/null || { echo "report_path.sh: verify found faults" >&2; exit 1; }
  touch "$cache/ready"
fi
company=$cache/DEMO
carrier=$(sed -n 's/.*, account \([^ ]*\) carrying .*/\1/p' "$cache/gen.txt")
[ -n "$carrier" ] || { echo "report_path.sh: no account carrying $card lines in $cache/gen.txt" >&2; exit 1; }
scanned=$("$bin/bench_account_card" "$company" "$carrier" --scan)
[ "${scanned%%,*}" = "lines $card" ] || { echo "report_path.sh: the scan read $scanned, not $card lines" >&2; exit 1; }
"$bin/bench_account_card" "$company" "$carrier" > /dev/null || { echo "report_path.sh: the account card failed" >&2; exit 1; }

# pair NAME TARGET OURS... -- REFERENCE...: three runs of each, alternating, then the line.
pair() {
  local name=$1 target=$2; shift 2
  local ours=() ref=() arg
  while [ "$1" != "--" ]; do ours+=("$1"); shift; done
  shift
  ref=("$@")
  : > "$work/ours.times"; : > "$work/ref.times"
  for run in 1 2 3; do
    rm -f "$work/ref.db" "$work/ref.db-journal"
    measure "${ours[@]}" >> "$work/ours.times"
    measure "${ref[@]}" >> "$work/ref.times"
  done
  local o r om rm_
  o=$(awk '{ print $1 }' "$work/ours.times" | median3)
  r=$(awk '{ print $1 }' "$work/ref.times" | median3)
  om=$(awk '{ print $3 }' "$work/ours.times" | median3)
  rm_=$(awk '{ print $3 }' "$work/ref.times" | median3)
  echo "# $name: ours $o s, $om MB peak; reference $r s, $rm_ MB peak"
  awk -v n="$name" -v o="$o" -v r="$r" -v t="$target" 'BEGIN { printf "%s %.3f %.3f %.2f %s\n", n, o, r, o / r, t }'
}

echo "# load: $(uptime | sed 's/.*load average: //')"
pair report_fill 1.5 "$bin/bench_report_fill" "$rows" -- "$python" "$work/sqlite_fill.py" "$rows" "$work/ref.db"
pair account_card 3 "$bin/bench_account_card" "$company" "$carrier" -- "$bin/bench_account_card" "$company" "$carrier" --scan
