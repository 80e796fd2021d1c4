#!/usr/bin/env bash
# make-demo.sh DIR: lays out a ready program folder for trying the program by hand: the
# shipped tables the build made in build/etalon-out, the demo company of demo-company/, and
# the four programs of the build installed beside them. Data files already in DIR are never
# overwritten (they may hold what was typed in the demo): remove DIR to start afresh. The
# programs are always refreshed.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: make-demo.sh DIR" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
# The build to take the tables and programs from (another configuration's build folder may be named).
build=${VORN_BUILD:-$root/build}
source="$build/etalon-out"
for folder in program etalon konyv; do
  if [ ! -d "$source/$folder" ]; then
    echo "make-demo: $source/$folder is missing; run ./scripts/build.sh release first" >&2
    exit 1
  fi
done
for program in rodaro zeqrun zeqwun-wrp dodovir etalonbuild; do
  if [ ! -x "$build/bin/$program" ]; then
    echo "make-demo: $build/bin/$program is missing; run ./scripts/build.sh release first" >&2
    exit 1
  fi
done

mkdir -p "$1"
target=$(cd "$1" && pwd)

# A file of FOLDER whose name, in any case, is NAME (the program finds files that way too).
present() { find "$1" -maxdepth 1 -iname "$2" -print -quit | grep -q .; }

# Copies the files of one output folder that DEST does not have yet, in any case (one listing
# and one copy per folder: the folders hold a few hundred files).
copy_missing() {
  mkdir -p "$2"
  local -A have=()
  local f name
  local missing=()
  for f in "$2"/*; do
    [ -e "$f" ] || continue
    name=${f##*/}
    have[${name,,}]=1
  done
  for f in "$1"/*; do
    name=${f##*/}
    [ -n "${have[${name,,}]:-}" ] || missing+=("$f")
  done
  [ ${#missing[@]} -eq 0 ] || cp -- "${missing[@]}" "$2/"
}

copy_missing "$source/program" "$target"
copy_missing "$source/etalon" "$target/etalon"
copy_missing "$source/konyv" "$target/KONYV"

# The demo company, made as the company register makes new books; a folder whose register has
# it already (or whose company folder holds tables) is left as it is.
"$build/bin/etalonbuild" --company "$root/demo-company" "$root/etalon" "$target"

# The hand-written invoice export, to be imported as a new user would ("Kimenő számlák
# importálása(Alt-I)" of a sales journal, the import folder chosen there); a copy the user
# deleted or changed is not put back over.
mkdir -p "$target/importszla"
present "$target/importszla" szamla_import_minta.xml ||
  cp -- "$root/tests/currency/data/szamla_import_minta.xml" "$target/importszla/"

# The installation's cipher key of protected settings; the owner key "tul" is kept enciphered
# under it, so it is not written here (an installer's hand-over sets it at the next start).
present "$target" rodaro.key || printf 'demo852\n' >"$target/rodaro.key"
present "$target" PARAM.INI || printf '[global]\nverzio=2024-1.0\ntelepites=\n' >"$target/PARAM.INI"
# The launcher's settings: the entry's name in Windows-1250 as the launcher reads it; the
# folder's line keeps the folder's own bytes.
present "$target" zeqrun.ini || {
  printf '[global]\nexecutable=rodaro\nwrapper=zeqwun-wrp\nworkingdir=%s\ntelepites=\n' "$target"
  printf 'program=Vorn Főkönyvi rendszer\n' | iconv -f UTF-8 -t WINDOWS-1250
} >"$target/zeqrun.ini"
# The wrapper's settings: the program beside it, its log in the folder it is started in.
present "$target" zeqwun.ini ||
  printf '[global]\nexecutable=rodaro\nworkingdir=%s\nlog=zeqwun\n' "$target" >"$target/zeqwun.ini"

# The programs: a running program of the folder keeps its old file (each is replaced by a
# rename, never written over in place).
staging=$(mktemp -d "$target/.install.XXXXXX")
trap 'rm -rf "$staging"' EXIT
cmake --install "$build" --prefix "$staging" >/dev/null
for program in rodaro zeqrun zeqwun-wrp dodovir zeqwun-wrp.svg; do
  mv -f "$staging/$program" "$target/$program"
done
