# timing.sh: sourced by the bench scripts that time a command with /usr/bin/time -v. Needs $work,
# a scratch folder of the script.
#
# measure COMMAND...: one run, its standard output dropped; prints its wall seconds, CPU seconds
# (user + system) and peak resident MB. On a busy machine the wall time mostly measures the wait
# for a core; the CPU time is the work itself.
measure() {
  /usr/bin/time -v "$@" > /dev/null 2> "$work/time.txt"
  awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0; for (i = 1; i <= n; ++i) s = s * 60 + p[i]; w = s }
              /User time \(seconds\)|System time \(seconds\)/ { c += $2 }
              /Maximum resident set size/ { m = $2 / 1024 }
              END { printf "%.3f %.3f %.1f\n", w, c, m }' "$work/time.txt"
}
# median3: the middle one of three numbers on standard input.
median3() { sort -n | sed -n 2p; }
# timed3 NAME COMMAND...: three runs of measure; their medians go to wall[NAME], cpu[NAME] and
# mem[NAME], associative arrays the script declares.
timed3() {
  local name=$1
  shift
  for _ in 1 2 3; do measure "$@"; done > "$work/runs.txt"
  wall[$name]=$(cut -d' ' -f1 "$work/runs.txt" | median3)
  cpu[$name]=$(cut -d' ' -f2 "$work/runs.txt" | median3)
  mem[$name]=$(cut -d' ' -f3 "$work/runs.txt" | median3)
}
