#!/usr/bin/env bash
# make-demo.sh DIR: lays out a ready program folder for trying the program by hand, from the
# shipped tables the build made in build/etalon-out. Files already in DIR are never overwritten
# (they may hold what was typed in the demo): remove DIR to start afresh.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: make-demo.sh DIR" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
source="$root/build/etalon-out"
for folder in program etalon konyv; do
  if [ ! -d "$source/$folder" ]; then
    echo "make-demo: $source/$folder is missing; run ./scripts/build.sh release first" >&2
    exit 1
  fi
done

mkdir -p "$1"
target=$(cd "$1" && pwd)

# A file of FOLDER whose name, in any case, is NAME (the program finds files that way too).
present() { find "$1" -maxdepth 1 -iname "$2" -print -quit | grep -q .; }

# Copies the files of one output folder that DEST does not have yet.
copy_missing() {
  mkdir -p "$2"
  local f
  for f in "$1"/*; do
    present "$2" "$(basename "$f")" || cp "$f" "$2/"
  done
}

copy_missing "$source/program" "$target"
copy_missing "$source/etalon" "$target/etalon"
copy_missing "$source/konyv" "$target/KONYV"

# The installation's cipher key of protected settings; the owner key "tul" is kept enciphered
# under it, so it is not written here (an installer's hand-over sets it at the next start).
present "$target" rodaro.key || printf 'demo852\n' >"$target/rodaro.key"
present "$target" PARAM.INI || printf '[global]\nverzio=2024-1.0\ntelepites=\n' >"$target/PARAM.INI"
present "$target" zeqrun.ini ||
  printf '[global]\nexecutable=rodaro\nwrapper=zeqwun-wrp\nworkingdir=%s\ntelepites=\n' "$target" >"$target/zeqrun.ini"
