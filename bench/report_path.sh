#!/usr/bin/env bash
# report_path.sh [--quick] [BUILD]: the heavy screens, each figure against a reference measured in
# the same run. Run by hand (never in the test suite) after
#   ./scripts/build.sh release posttool etalonbuild bench_report_fill bench_account_card \
#     bench_vat_kigyujt bench_posting_store bench_posting_naplo bench_reindex_company bench_journal_keys
# BUILD is the build folder (default $VORN_BUILD, else build/ of this checkout); the scratch files
# and the generated companies go there (BUILD/bench-cache, each made once per size and seed, SEED
# from $VORN_SEED, else 1). With --quick every size is a tenth.
#
# Each row prints one line
#   NAME OURS REFERENCE RATIO TARGET
# with nothing else on it: seconds, seconds, their ratio, the target ratio (lower is better
# everywhere). Each figure is the median of three runs (a Google benchmark's three repetitions
# in one process, ours first, then the reference's); the peak memory (/usr/bin/time -v) and
# notes go on lines of their own starting with "#". The rows, and the programs that measure them:
#   report_fill: ROWS rows of eight cells (a text, six amounts, a date) through TABLASOR and
#     ADATBEIR into a list's four report tables (bench_report_fill, the template copies and the
#     opens included), against SQLite 3 (python3's sqlite3 module, rollback journal,
#     synchronous=FULL) inserting the same rows and cells into two tables indexed by the same
#     keys (row: code + row id and code + row order; cell: code + row id + column) in one
#     transaction. ROWS is 100,000. Before the figures the rows are read back from both and
#     compared.
#   account_card: the account card of one account carrying CARD lines (every line of it, over
#     both business years) from the card's answers to the viewer's first screen on the headless
#     backend (bench_account_card), against the engine's ordered scan of the same lines by the
#     card's account tag reading the fields the card reads of a line (bench_account_card
#     --scan). The company: the demo company filled by `posttool gen --lines LINES --accounts
#     ACCOUNTS --account-lines CARD --seed SEED` (1,000,000 lines, 2,000 accounts, 100,000 on
#     the account), made only when missing in BUILD/bench-cache/card-LINES-ACCOUNTS-CARD-SEED.
#     Before the figures the scan must read CARD lines.
#   trial_balance_1, trial_balance_2 (and _memory, peak MB): trial balances I and II over LINES
#     lines against the faster of `ledger bal` and `hledger bal` of the export, target a tenth in
#     time and in peak memory: bench/ledger_trial_balance.sh, which checks every account's period
#     balance against both tools first and prints these lines.
#   vat_collection: the quarterly VAT collection of VAT entries (100,000; a tenth of them
#     cash-accounting invoices, each paid in two parts) against the engine's ordered scan of the
#     same entries and lines by their entry id tags (bench_vat_kigyujt, its own company).
#   dbcheck_100k, dbcheck_200k: the full database check (`posttool check --times`) of the books
#     of bench/ledger_trial_balance.sh --books of 100,000 and 200,000 lines against the check's
#     own two index rebuilds timed apart (bench/database_check.sh); dbcheck_growth: the whole
#     check of the larger against the smaller, target 2.2.
#   backup: `posttool backup` of a company of 100,000 entries against `zip -r -q -6` of the same
#     folder (bench/shell_backup.sh).
#   restore: `posttool restore` of that company's archive against `unzip -q` of it plus the
#     re-index of the company alone (bench/restore.sh, bench_reindex_company).
#   posting_4_workstations: four processes storing forint invoices at once into a company of
#     100,000 entries (the program's own, at both sizes) against one process (bench_posting_store, VORN_BENCH_ENTRIES invoices each,
#     300): OURS and REFERENCE are the seconds per entry of the four together and of the one, so
#     the RATIO is one's entries a second over the four's; target 0.5, i.e. four at least twice
#     as many entries a second as one.
#   alt_k_search: the compound search (Alt-K) by a text over a journal of 300,000 entries against
#     the engine's natural scan of the same entries reading their texts (bench_posting_naplo).
#   browse_key_p99: the 99th percentile of KEYS keys (200, a tenth with --quick as every size) on
#     the journal browse's screens (bench_journal_keys): End, PgDn, PgUp and Home in the browse
#     of a journal of JOURNAL entries (300,000), the compound search (Alt-K) by a document number
#     of that journal, the account picker's type-ahead of account codes, Enter on an entry and
#     Esc back; each from the key to the next wait for a key. OURS in milliseconds (the median of
#     three runs' p99), REFERENCE 50 ms; each kind's own p99, median and CPU p99 on "#" lines
#     (the keys that only lead to them as "other"), with the seconds the company took to make. The company: the demo company
#     filled by `posttool gen --lines LINES --accounts ACCOUNTS --journal-entries JOURNAL
#     --shares --seed SEED` (the entry screen's check wants the project shares of the cost
#     lines), made only when missing in BUILD/bench-cache/journal-LINES-ACCOUNTS-JOURNAL-SEED.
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
for tool in bench_report_fill bench_account_card bench_vat_kigyujt bench_posting_store bench_posting_naplo bench_reindex_company \
            bench_journal_keys posttool etalonbuild; do
  [ -x "$bin/$tool" ] || { echo "report_path.sh: build $tool in $build first" >&2; exit 2; }
done
rows=100000 lines=1000000 accounts=2000 card=100000 vat=100000 check=100000 entries=100000 stored=300
journal=300000 keys=200
[ "$quick" = 1 ] && rows=10000 lines=100000 accounts=200 card=10000 vat=10000 check=10000 entries=10000 stored=30 \
  journal=30000 keys=20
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

# demo_company CACHE GEN-OPTIONS...: the demo company in CACHE/DEMO filled by `posttool gen`,
# made once (CACHE/ready), its output in CACHE/gen.txt and its making's seconds in CACHE/made.txt.
demo_company() {
  local cache=$1; shift
  [ -f "$cache/ready" ] && return 0
  local start=$SECONDS
  rm -rf "$cache"
  mkdir -p "$cache"
  cp -r "$build/etalon-out/program/." "$cache/"
  cp -r "$build/etalon-out/etalon" "$cache/etalon"
  cp -r "$build/etalon-out/konyv" "$cache/KONYV"
  printf '[global]\r\nverzio=2024-1.0\r\n' > "$cache/PARAM.INI"
  "$bin/etalonbuild" --company "$root/demo-company" "$root/etalon" "$cache" > /dev/null
  "$bin/posttool" gen "$cache/DEMO" "$@" --seed "$seed" > "$cache/gen.txt"
  "$bin/posttool" verify "$cache/DEMO" > /dev/null || { echo "report_path.sh: verify found faults" >&2; exit 1; }
  echo "$((SECONDS - start))" > "$cache/made.txt"
  touch "$cache/ready"
}

# The account card's company, made once per size and seed.
cache=$build/bench-cache/card-$lines-$accounts-$card-$seed
demo_company "$cache" --lines "$lines" --accounts "$accounts" --account-lines "$card"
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

# The rows the bench scripts measure: their own figure lines, passed on with their notes as "#".
passed() {
  local name=$1; shift
  VORN_BUILD=$build "$@" > "$work/$name.txt" 2> "$work/$name.err" ||
    { cat "$work/$name.err" >&2; echo "report_path.sh: $name failed" >&2; exit 1; }
  local figure='^[a-z0-9_]+( [0-9.]+){4}$'
  grep -v -E "$figure" "$work/$name.txt" | sed 's/^/# /'
  grep -E "$figure" "$work/$name.txt" || true
}
passed trial_balance "$root/bench/ledger_trial_balance.sh" "$lines" "$accounts" "$seed"

# gbench NAME FILTER PROGRAM [ENV...]: three repetitions of the Google benchmarks FILTER picks in
# one process under /usr/bin/time; their JSON in $work/NAME.json, the peak on a "#" line.
gbench() {
  local name=$1 filter=$2 program=$3; shift 3
  env "$@" /usr/bin/time -v "$program" --benchmark_filter="$filter" --benchmark_repetitions=3 \
    --benchmark_format=json > "$work/$name.json" 2> "$work/time.txt" ||
    { cat "$work/time.txt" >&2; echo "report_path.sh: $name failed" >&2; exit 1; }
  awk -v n="$name" '/Maximum resident set size/ { printf "# %s: %.1f MB peak\n", n, $NF / 1024 }' "$work/time.txt"
}
# median NAME BENCHMARK FIELD: the median repetition's FIELD (real_time in seconds, or a counter).
median() {
  "$python" - "$work/$1.json" "$2" "$3" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
name, field = sys.argv[2], sys.argv[3]
row = [r for r in runs if r.get("run_name") == name and r.get("aggregate_name") == "median"]
if not row:
    errors = [r.get("error_message") for r in runs if r.get("error_occurred")]
    sys.exit("no median of %s %s" % (name, errors))
r = row[0]
if field == "real_time":
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[r["time_unit"]]
    print("%.6f" % (r["real_time"] * scale))
else:
    print(r[field])
PY
}
line() { awk -v n="$1" -v o="$2" -v r="$3" -v t="$4" 'BEGIN { printf "%s %.5g %.5g %.3g %s\n", n, o, r, o / r, t }'; }

gbench vat 'BM_QuarterWithCashAccountingPayments' "$bin/bench_vat_kigyujt" VORN_VAT_ENTRIES="$vat"
gbench vat_scan 'BM_OrderedScanOfTheSameEntriesAndLines' "$bin/bench_vat_kigyujt" VORN_VAT_ENTRIES="$vat"
line vat_collection "$(median vat BM_QuarterWithCashAccountingPayments/iterations:1 real_time)" \
  "$(median vat_scan BM_OrderedScanOfTheSameEntriesAndLines/iterations:1 real_time)" 3

# The database check at two sizes, and its growth between them.
passed dbcheck "$root/bench/database_check.sh" "$check" "$accounts" "$seed" | sed "s/^dbcheck /dbcheck_$((check / 1000))k /" |
  tee "$work/dbcheck.small"
passed dbcheck "$root/bench/database_check.sh" "$((2 * check))" "$accounts" "$seed" |
  sed "s/^dbcheck /dbcheck_$((2 * check / 1000))k /" | tee "$work/dbcheck.large"
line dbcheck_growth "$(awk '/^dbcheck_/ { print $2 }' "$work/dbcheck.large")" \
  "$(awk '/^dbcheck_/ { print $2 }' "$work/dbcheck.small")" 2.2

passed backup "$root/bench/shell_backup.sh" "$entries" "$seed"
passed restore "$root/bench/restore.sh" "$entries" "$seed"

gbench posting 'BM_StoreForintInvoice/(1|4)/' "$bin/bench_posting_store" VORN_BENCH_ENTRIES="$stored"
one=$(median posting BM_StoreForintInvoice/1/iterations:1/manual_time entries_per_s)
four=$(median posting BM_StoreForintInvoice/4/iterations:1/manual_time entries_per_s)
echo "# posting: one process $one entries/s, four $four entries/s together"
line posting_4_workstations "$(awk -v f="$four" 'BEGIN { print 1 / f }')" "$(awk -v o="$one" 'BEGIN { print 1 / o }')" 0.5

naplo=(VORN_JOURNAL_ENTRIES="$journal")
gbench search 'BM_SearchByTextOver100000' "$bin/bench_posting_naplo" "${naplo[@]}"
gbench search_scan 'BM_NaturalScanOfTheSameEntries' "$bin/bench_posting_naplo" "${naplo[@]}"
line alt_k_search "$(median search BM_SearchByTextOver100000/iterations:5 real_time)" \
  "$(median search_scan BM_NaturalScanOfTheSameEntries/iterations:5 real_time)" 3

# The keys of the journal browse's screens over the company of one long journal.
cache=$build/bench-cache/journal-$lines-$accounts-$journal-$seed
demo_company "$cache" --lines "$lines" --accounts "$accounts" --journal-entries "$journal" --shares
book=$(sed -n 's/.*, journal \([^ ]*\) carrying .*/\1/p' "$cache/gen.txt")
[ -n "$book" ] || { echo "report_path.sh: no journal carrying $journal entries in $cache/gen.txt" >&2; exit 1; }
echo "# browse: the company of $journal entries in $book made in $(cat "$cache/made.txt") s"
for run in 1 2 3; do
  "$bin/bench_journal_keys" "$cache/DEMO" "$book" "$keys" > "$work/keys.$run" ||
    { echo "report_path.sh: bench_journal_keys failed" >&2; exit 1; }
done
# Each kind's p99 and median, the median of the three runs.
for kind in end pgdn pgup home alt_k_search type_ahead enter other all; do
  p99=$(awk -v k="$kind" '$1 == k { print $3 }' "$work"/keys.[123] | median3)
  p50=$(awk -v k="$kind" '$1 == k { print $5 }' "$work"/keys.[123] | median3)
  cpu=$(awk -v k="$kind" '$1 == k { print $9 }' "$work"/keys.[123] | median3)
  n=$(awk -v k="$kind" '$1 == k { print $7; exit }' "$work/keys.1")
  echo "# browse key $kind: p99 $p99 ms, median $p50 ms, $n keys; CPU p99 $cpu ms"
done
grep -h '^#' "$work"/keys.[123] | sort -u || true
line browse_key_p99 "$(awk '$1 == "all" { print $3 }' "$work"/keys.[123] | median3)" 50 1
echo "# load: $(uptime | sed 's/.*load average: //')"
