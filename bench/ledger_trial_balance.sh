#!/usr/bin/env bash
# ledger_trial_balance.sh [LINES] [ACCOUNTS] [SEED]: our trial balances against hledger and
# ledger on the same books. Run by hand (never in the test suite), after
# ./scripts/build.sh release. The build folder is VORN_BUILD, else build/.
# ledger_trial_balance.sh --books [LINES] [ACCOUNTS] [SEED]: only makes the books when missing
# and prints the company folder (build/bin/bench_ledger times the screens on them).
#
# The books: the demo company filled by `posttool gen --lines LINES` (default 1,000,000 lines,
# 2,000 accounts, seed 1) over two open business years, and their journal written by
# `posttool export`; both are kept in BUILD/bench-cache/ledger-LINES-ACCOUNTS-SEED and made only
# when missing. The period is 1 March to 30 September of the second year.
#
# Each of these runs three times; the median wall time, CPU time and peak memory are reported
# (/usr/bin/time -v):
#   our trial balance I:   posttool report CO fkiv --accounts all --opening I
#   our trial balance II:  posttool report CO specfkiv --depth 3
#   hledger:               hledger -f FILE bal -b FROM -e TO+1 -O csv
#   ledger:                ledger -f FILE bal -b FROM -e TO+1 --flat
# Before any timing, the period balance of every account in both trial balances is checked
# against hledger's and ledger's; a disagreement stops the run. Last come the figures against
# the faster tool, one line each for report_path.sh, with nothing else on them:
#   trial_balance_1 OURS REFERENCE RATIO 0.1                (median wall seconds; ratio ours/theirs)
#   trial_balance_1_memory OURS_MB REFERENCE_MB RATIO 0.1   (median peak memory)
# and the same two for trial_balance_2.
#
# hledger holds the whole journal in memory (about 3.7 GB for 1,000,000 lines): it is left out,
# and the script says so, when less than 6 GB per million lines (at least 1 GB) is free.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
books_only=0
if [ "${1:-}" = "--books" ]; then books_only=1; shift; fi
lines=${1:-1000000}
accounts=${2:-2000}
seed=${3:-1}
build=${VORN_BUILD:-$root/build}
bin=$build/bin
out=$build/etalon-out
for tool in posttool etalonbuild; do
  [ -x "$bin/$tool" ] || { echo "ledger_trial_balance.sh: build first (./scripts/build.sh release)" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "ledger_trial_balance.sh: /usr/bin/time is needed" >&2; exit 2; }

# ---- The books, made once per size and seed -------------------------------------------------
cache=$build/bench-cache/ledger-$lines-$accounts-$seed
company=$cache/DEMO
journal=$cache/books.journal
if [ ! -f "$cache/ready" ]; then
  rm -rf "$cache"
  mkdir -p "$cache"
  cp -r "$out/program/." "$cache/"
  cp -r "$out/etalon" "$cache/etalon"
  cp -r "$out/konyv" "$cache/KONYV"
  printf '[global]\r\nverzio=2024-1.0\r\n' > "$cache/PARAM.INI"
  "$bin/etalonbuild" --company "$root/demo-company" "$root/etalon" "$cache" >/dev/null
  start=$(date +%s.%N)
  "$bin/posttool" gen "$company" --lines "$lines" --accounts "$accounts" --seed "$seed" >&2
  "$bin/posttool" verify "$company" >/dev/null || { echo "ledger_trial_balance.sh: verify found faults" >&2; exit 1; }
  "$bin/posttool" export "$company" --journal-file "$journal"
  echo "books made in $(echo "$(date +%s.%N) - $start" | bc) s" >&2
  echo "made by posttool gen --lines $lines --accounts $accounts --seed $seed" > "$cache/ready"
fi
if [ "$books_only" = 1 ]; then echo "$company"; exit 0; fi

# The second year is the later of the two the journal spans.
year=$(tail -n 200 "$journal" | grep -E '^[0-9]{4}-' | tail -n 1 | cut -c1-4)
from=${year}0301
to=${year}0930
from_iso=$year-03-01
after_iso=$year-10-01
fkiv=("$bin/posttool" report "$company" fkiv --accounts all --opening I --from "$from" --to "$to")
tb2=("$bin/posttool" report "$company" specfkiv --depth 3 --from "$from" --to "$to")
hledger_cmd=(hledger -f "$journal" bal -b "$from_iso" -e "$after_iso" -O csv)
ledger_cmd=(ledger -f "$journal" bal -b "$from_iso" -e "$after_iso" --flat)

free_kb=$(awk '/MemAvailable/ {print $2}' /proc/meminfo)
need_kb=$(( lines * 6 * 1024 * 1024 / 1000000 ))
[ "$need_kb" -lt 1048576 ] && need_kb=1048576
with_hledger=1
if ! command -v hledger >/dev/null; then
  echo "hledger is not installed: left out" >&2; with_hledger=0
elif [ "$free_kb" -lt "$need_kb" ]; then
  echo "hledger left out: $((free_kb / 1024)) MB free, it needs $((need_kb / 1024)) MB for $lines lines" >&2
  with_hledger=0
fi
with_ledger=1
command -v ledger >/dev/null || { echo "ledger is not installed: left out" >&2; with_ledger=0; }

# ---- Agreement before timing --------------------------------------------------------------------
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"${fkiv[@]}" > "$work/fkiv.csv"
"${tb2[@]}" > "$work/tb2.csv"
[ "$with_hledger" = 1 ] && "${hledger_cmd[@]}" > "$work/hledger.csv"
[ "$with_ledger" = 1 ] && ledger -f "$journal" bal -b "$from_iso" -e "$after_iso" --flat --no-total \
  --balance-format '%(account) %(quantity(display_amount))\n' > "$work/ledger.txt"
# The period balance of every account: ours is debit E minus credit F of each account row (the
# subtotal rows end in "X", the totals carry a blank); the tools give it signed, debit positive.
python3 - "$work" <<'PY' || exit 1
import csv, os, sys
work = sys.argv[1]
def ours(name):
    rows = list(csv.reader(open(os.path.join(work, name), encoding="utf-8")))[3:]
    out = {}
    for r in rows:
        code = r[4]
        if code and " " not in code and not code.endswith("X") and r[2] == "0":
            out[code] = round(float(r[8] or 0) - float(r[9] or 0), 2)
    return {k: v for k, v in out.items() if v != 0}
tools = {}
if os.path.exists(os.path.join(work, "hledger.csv")):
    rows = list(csv.reader(open(os.path.join(work, "hledger.csv"), encoding="utf-8")))[1:]
    tools["hledger"] = {a: round(float(b), 2) for a, b in rows if a != "total" and round(float(b), 2) != 0}
if os.path.exists(os.path.join(work, "ledger.txt")):
    pairs = (l.split() for l in open(os.path.join(work, "ledger.txt"), encoding="utf-8") if l.strip())
    tools["ledger"] = {a: round(float(b), 2) for a, b in pairs if round(float(b), 2) != 0}
lists = {"trial balance I": ours("fkiv.csv"), "trial balance II": ours("tb2.csv")}
bad = False
for tool, theirs in tools.items():
    for name, mine in lists.items():
        diff = sorted(k for k in set(mine) | set(theirs) if abs(mine.get(k, 0) - theirs.get(k, 0)) > 0.005)
        if diff:
            bad = True
            print(f"{tool} disagrees with our {name} on {len(diff)} accounts, e.g.", file=sys.stderr)
            for k in diff[:10]:
                print(f"  {k}: ours {mine.get(k, 0)}, {tool} {theirs.get(k, 0)}", file=sys.stderr)
        else:
            print(f"{tool} agrees with our {name} on {len(theirs)} accounts", file=sys.stderr)
sys.exit(1 if bad else 0)
PY

# ---- Timing -------------------------------------------------------------------------------------
# shellcheck source=bench/timing.sh
source "$root/bench/timing.sh"
declare -A wall cpu mem
timed() {  # name command...
  local name=$1
  timed3 "$@"
  printf '%-18s %9s s wall %9s s cpu %9s MB\n' "$name" "${wall[$name]}" "${cpu[$name]}" "${mem[$name]}"
}
echo "$lines lines, $accounts accounts, seed $seed; period $from_iso - $year-09-30; median of 3 runs;" \
  "load average $(cut -d' ' -f1 /proc/loadavg) on $(nproc) cores"
timed "trial balance I" "${fkiv[@]}"
timed "trial balance II" "${tb2[@]}"
[ "$with_hledger" = 1 ] && timed "hledger bal" "${hledger_cmd[@]}"
[ "$with_ledger" = 1 ] && timed "ledger bal" "${ledger_cmd[@]}"

# The ratios to the faster of the two tools, in wall time, CPU time and peak memory.
best=""
for t in "hledger bal" "ledger bal"; do
  [ -n "${wall[$t]:-}" ] || continue
  if [ -z "$best" ] || awk -v a="${wall[$t]}" -v b="${wall[$best]}" 'BEGIN { exit !(a < b) }'; then best=$t; fi
done
if [ -n "$best" ]; then
  for ours_name in "trial balance I" "trial balance II"; do
    awk -v n="$ours_name" -v b="$best" -v tw="${wall[$best]}" -v tc="${cpu[$best]}" -v tm="${mem[$best]}" \
        -v ow="${wall[$ours_name]}" -v oc="${cpu[$ours_name]}" -v om="${mem[$ours_name]}" \
        'BEGIN { printf "%s against %s: %.2fx the speed in wall time, %.2fx in CPU time, %.1fx less memory\n",
                 n, b, tw / (ow > 0 ? ow : 0.001), tc / (oc > 0 ? oc : 0.001), tm / om }'
  done
  for n in 1 2; do
    [ "$n" = 1 ] && ours_name="trial balance I" || ours_name="trial balance II"
    awk -v n="trial_balance_$n" -v tw="${wall[$best]}" -v tm="${mem[$best]}" -v ow="${wall[$ours_name]}" \
        -v om="${mem[$ours_name]}" \
        'BEGIN { printf "%s %.3f %.3f %.3f 0.1\n%s_memory %.1f %.1f %.3f 0.1\n", n, ow, tw, ow / tw, n, om, tm, om / tm }'
  done
fi
