#!/usr/bin/env bash
# scripts/test-costs.sh: refreshes tests/costs/{release,asan}.txt, the seconds each slow test
# took, from the cost data ctest keeps in the build trees after a run.
#
#   Rule 1: ctest starts the tests it knows to be long first, which keeps one long test from
#           starting last and running alone; on a fresh clone it knows nothing, so test.sh
#           gives each tree these files as its cost data when the tree has none of its own.
#   Rule 2: only tests of at least a second and still in the tree are kept: the rest start
#           after them in any order, and a file of every case would go stale at each rename.
set -euo pipefail
cd "$(dirname "$0")/.."
for pair in release:build asan:build-asan; do
  kind=${pair%%:*} dir=${pair#*:}
  data=$dir/Testing/Temporary/CTestCostData.txt
  [ -f "$data" ] || { echo "test-costs: no cost data in $dir, skipped" >&2; continue; }
  names=$(mktemp)
  ctest --test-dir "$dir" -N | sed -n 's/^ *Test *#[0-9]*: //p' > "$names"
  awk 'NR == FNR { live[$0] = 1; next }
       /^---/ { exit }
       ($1 in live) && $NF + 0 >= 1 { printf "%s 1 %.1f\n", $1, $NF }' "$names" "$data" |
    sort -k3,3 -rn > tests/costs/"$kind".txt
  rm -f "$names"
  echo "tests/costs/$kind.txt: $(wc -l < tests/costs/"$kind".txt) tests"
done
