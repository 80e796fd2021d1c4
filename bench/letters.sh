#!/usr/bin/env bash
# letters.sh [ENTRIES [PARTNERS [SEED]]]: the balance letters of every partner, as the RTF
# document and as printed letters, against the export as the reference (one walk over every
# entry and line), run by hand (never in the test suite), after
#   ./scripts/build.sh release posttool etalonbuild
#
# The company is the demo company filled by `posttool gen --entries ENTRIES --partners PARTNERS
# --seed SEED` (defaults 100,000, 1,000 and 1), made once in build/bench-cache by seed. The
# balance date is today: gen dates its entries up to today.
#
# Before any timing, unrtf --html must read one letter (its title) per marked partner of the
# collection, fifty letters at a time, and pdftotext as many in the printed letters' PDF. Each
# command then runs three times under /usr/bin/time -v; the medians of wall time, CPU time and
# peak memory are printed, then one line `NAME OURS REFERENCE RATIO TARGET` per target:
#   rtf      posttool letters CO --date D --partners all --rtf FILE --times
#   pdf      the same with --pdf FILE (the letters through the printed-letter writer)
#   export   posttool export CO --journal-file FILE
# Targets: collection and RTF within twice the export; the RTF letters at least ten times
# faster than the printed ones. The --times line of one RTF run shows collection and writing
# apart.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
entries=${1:-100000}
partners=${2:-1000}
seed=${3:-1}
bin=$root/build/bin
out=$root/build/etalon-out
for tool in posttool etalonbuild; do
  [ -x "$bin/$tool" ] || { echo "letters.sh: build first (./scripts/build.sh release posttool etalonbuild)" >&2; exit 2; }
done
for tool in /usr/bin/time unrtf pdftotext /usr/bin/python3; do
  command -v "$tool" > /dev/null || { echo "letters.sh: $tool is needed (scripts/install-deps.sh)" >&2; exit 2; }
done
# shellcheck source=bench/demo_program.sh
source "$root/bench/demo_program.sh"
# shellcheck source=bench/timing.sh
source "$root/bench/timing.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cache=$root/build/bench-cache/letters-$entries-$partners-$seed
cached_demo_company "$cache" --entries "$entries" --partners "$partners" --seed "$seed"
co=$cache/DEMO
day=$(date +%Y%m%d)
letters=("$bin/posttool" letters "$co" --date "$day" --partners all)

# ---- The check: one letter per marked partner, as unrtf reads the document ------------------
"${letters[@]}" --rtf "$work/letters.rtf" --times > "$work/collection.txt"
marked=$(grep -c '^CEGEK,.*,\*$' "$work/collection.txt" || true)
# unrtf's time grows faster than the document (over 11 minutes for the 178 MB of 1,000 letters),
# so it reads the letters fifty at a time, each part with the document's head and its closing
# brace; a letter ends with its own "\sect" line.
read_letters=$(/usr/bin/python3 - "$work" <<'PY'
import html, re, subprocess, sys
work = sys.argv[1]
rtf = open(work + "/letters.rtf", "rb").read()
first = rtf.index(b"\\pard \\plain \\f121\\fs22\\b ")
head, body = rtf[:first], rtf[first:].rstrip()
assert body.endswith(b"}")
letters = body[:-1].split(b"\\sect\r\n")
total = 0
for at in range(0, len(letters), 50):
    part = b"\\sect\r\n".join(letters[at:at + 50])
    open(work + "/part.rtf", "wb").write(head + part + b"\r\n}\r\n")
    out = subprocess.run(["unrtf", "--html", work + "/part.rtf"], capture_output=True).stdout.decode("utf-8")
    text = html.unescape(re.sub(r"<[^>]*>", " ", out))
    total += len(re.findall(r"Folyószámla\s+egyeztetés", text))
print(total)
PY
)
if [ "$marked" -eq 0 ] || [ "$read_letters" -ne "$marked" ]; then
  echo "letters.sh: $marked marked partners, but unrtf reads $read_letters letters" >&2
  exit 1
fi
"${letters[@]}" --pdf "$work/letters.pdf" > /dev/null 2>&1
printed_letters=$(pdftotext "$work/letters.pdf" - | grep -c 'Folyószámla egyeztetés' || true)
if [ "$printed_letters" -ne "$marked" ]; then
  echo "letters.sh: $marked marked partners, but pdftotext reads $printed_letters printed letters" >&2
  exit 1
fi
echo "marked partners: $marked, letters read by unrtf: $read_letters, by pdftotext: $printed_letters"
grep -E '^(collect|write|fill)' "$work/collection.txt" || true

# ---- The timings -----------------------------------------------------------------------------
declare -A wall cpu mem
timed3 rtf "${letters[@]}" --rtf "$work/timed.rtf" --times
timed3 pdf "${letters[@]}" --pdf "$work/timed.pdf"
timed3 export "$bin/posttool" export "$co" --journal-file "$work/journal.txt"
for name in rtf pdf export; do
  printf '%-8s wall %8.3f s  cpu %8.3f s  peak %7.1f MB\n' "$name" "${wall[$name]}" "${cpu[$name]}" "${mem[$name]}"
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
echo "NAME OURS REFERENCE RATIO TARGET"
echo "rtf_vs_export ${wall[rtf]} ${wall[export]} $(ratio "${wall[rtf]}" "${wall[export]}") <=2"
echo "pdf_vs_rtf ${wall[pdf]} ${wall[rtf]} $(ratio "${wall[pdf]}" "${wall[rtf]}") >=10"
