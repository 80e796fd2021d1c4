#!/usr/bin/env bash
# start.sh [RUNS]: how long the desktop start takes, by hand (never in the suite), under an X
# server of its own of 1920 × 1080. In a program folder laid out by make-demo.sh whose wrapper
# starts a fixture that writes the time of its start and ends, RUNS runs (20) each, medians:
#   W  from starting zeqwun-wrp to the fixture's time;
#   R  from starting xterm with the arguments of the wrapper's log, the same fixture;
#   L  from Alt-F in a running zeqrun to the fixture's time.
# Targets: W at most 1.2 × R, L at most 1.3 × R.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-20}
work=$(mktemp -d)
xvfb_pid=
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

# -noreset: a desktop's server always has clients (its window manager, its panel), so it never
# resets. A bare server resets when its last client leaves and makes the next one wait for it
# (half a second on a busy machine): the wrapper's font fit, done before xterm connects, would
# then be timed as the reset.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")" NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory

demo="$work/demo"
"$root/scripts/make-demo.sh" "$demo" >/dev/null
cat >"$demo/stamp" <<STAMP
#!/bin/sh
date +%s%N >"$work/stamp.tmp"; mv "$work/stamp.tmp" "$work/stamp"
STAMP
chmod +x "$demo/stamp"
printf '[global]\nexecutable=stamp\nworkingdir=%s\nlog=zeqwun\n' "$demo" >"$demo/zeqwun.ini"

now() { date +%s%N; }
wait_stamp() { for _ in $(seq 2000); do [ -e "$work/stamp" ] && return 0; sleep 0.005; done; return 1; }
took() { echo $(( ($(cat "$work/stamp") - $1) / 1000000 )); rm -f "$work/stamp"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

: >"$work/W"; : >"$work/R"; : >"$work/L"
for _ in $(seq "$runs"); do
  # W: the wrapper, from outside any terminal.
  start=$(now); (cd "$demo" && ./zeqwun-wrp </dev/null >/dev/null 2>&1); wait_stamp; took "$start" >>"$work/W"
  # R: xterm alone with the wrapper's arguments (font and size from its log).
  font=$(grep -h 'font: ' "$demo"/zeqwun-*.log | tail -n1 | sed 's/.*font: //')
  size=${font##* }; face=${font% *}
  start=$(now)
  (cd "$demo" && xterm -title "Vorn programok - Főkönyvi rendszer" -geometry 100x45 -fa "$face" -fs "$size" -u8 \
     -tn xterm-256color -xrm 'XTerm*allowWindowOps: true' -xrm 'XTerm*metaSendsEscape: true' -e "$demo/stamp" \
     </dev/null >/dev/null 2>&1 &)
  wait_stamp; took "$start" >>"$work/R"
  # L: Alt-F in a running launcher.
  (cd "$demo" && ./zeqrun </dev/null >/dev/null 2>&1 &)
  xdotool search --sync --onlyvisible --limit 1 --classname zeqrun windowfocus --sync >/dev/null 2>&1
  start=$(now); xdotool key alt+f; wait_stamp; took "$start" >>"$work/L"
done
W=$(median <"$work/W"); R=$(median <"$work/R"); L=$(median <"$work/L")
echo "runs: $runs  W: $W ms  R: $R ms  L: $L ms  W/R: $(awk -v a="$W" -v b="$R" 'BEGIN { printf "%.2f", a / b }')  L/R: $(awk -v a="$L" -v b="$R" 'BEGIN { printf "%.2f", a / b }')"
