#!/usr/bin/env bash
# kordal-install.sh: the installer inside the package's "kordal" archive. The archive unpacks
# into a folder of its own and runs this there; the program folder is the one "kordal" was
# started in ($USER_PWD), where the install checker runs it.
#
#   Rule 1: programs and icon are replaced by a rename, so a running program keeps its file.
#   Rule 2: every table of etalon/ and KONYV/ is replaced (found whatever its case), except the
#           tables the program's screens change (KEPT below), which are only added when missing;
#           the program folder's tables and settings files are only added when missing.
#   Rule 3: then PARAM.INI gets telepites=OK in [global] (its other lines and line ends kept,
#           through a temporary file and a rename) and the marker "indexel": the next start
#           re-indexes and takes the version and owner over from "ujverzio.ini".
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dest=${USER_PWD:?the folder kordal was started in}
cd "$dest"

# The tables of etalon/ whose rows users change through the program (code tables, caption
# translations, help texts): etalon/CHOICES.md lists them.
KEPT=" kodtfej kodtabla forditas demo "

# The entry of FOLDER whose name is NAME in any case, or nothing.
existing() { find "$1" -maxdepth 1 -iname "$2" -print -quit 2>/dev/null; }

# Rule 1: a copy beside the target, then a rename over it.
replace() {
  local from=$1 to=$2 temp
  temp=$(mktemp "$(dirname "$to")/.kordal.XXXXXX")
  cp -p -- "$from" "$temp"
  local old
  old=$(existing "$(dirname "$to")" "$(basename "$to")")
  if [ -n "$old" ] && [ "$old" != "$to" ]; then rm -f -- "$old"; fi
  mv -f -- "$temp" "$to"
}

add_missing() {
  local from=$1 to=$2
  [ -n "$(existing "$(dirname "$to")" "$(basename "$to")")" ] || cp -p -- "$from" "$to"
}

for program in rodaro zeqrun zeqwun-wrp zeqwun-wrp.svg; do
  replace "$here/$program" "$dest/$program"
done

# Rule 2: the shipped tables.
tables() {
  local from=$1 to=$2 f name base
  mkdir -p "$to"
  for f in "$from"/*; do
    [ -f "$f" ] || continue
    name=${f##*/}
    base=${name%%.*}
    if [[ "$KEPT" == *" ${base,,} "* ]]; then
      add_missing "$f" "$to/$name"
    else
      replace "$f" "$to/$name"
    fi
  done
}
etalon=$(existing "$dest" etalon); etalon=${etalon:-$dest/etalon}
konyv=$(existing "$dest" KONYV); konyv=${konyv:-$dest/KONYV}
tables "$here/etalon-out/etalon" "$etalon"
tables "$here/etalon-out/konyv" "$konyv"
for f in "$here/etalon-out/program"/*; do
  [ -f "$f" ] && add_missing "$f" "$dest/${f##*/}"
done

# The settings of a new installation, only when missing.
version=$(sed -n 's/^verzio *= *//p' "$dest/ujverzio.ini" 2>/dev/null | tr -d '\r' | head -n 1)
[ -n "$(existing "$dest" PARAM.INI)" ] ||
  printf '[global]\r\nverzio=%s\r\ntelepites=\r\n' "${version:-}" >"$dest/PARAM.INI"
[ -n "$(existing "$dest" zeqrun.ini)" ] || {
  printf '[global]\nexecutable=rodaro\nwrapper=zeqwun-wrp\nworkingdir=%s\ntelepites=\n' "$dest"
  printf 'program=Vorn Főkönyvi rendszer\n' | iconv -f UTF-8 -t WINDOWS-1250
} >"$dest/zeqrun.ini"
[ -n "$(existing "$dest" zeqwun.ini)" ] ||
  printf '[global]\nexecutable=rodaro\nworkingdir=%s\nlog=zeqwun\n' "$dest" >"$dest/zeqwun.ini"
[ -n "$(existing "$dest" rodaro.key)" ] ||
  (umask 077; head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n' >"$dest/rodaro.key"; echo >>"$dest/rodaro.key")

# Rule 3: telepites=OK in [global] of PARAM.INI.
param=$(existing "$dest" PARAM.INI)
temp=$(mktemp "$dest/.param.XXXXXX")
awk '
  { cr = sub(/\r$/, ""); if (cr) eol = "\r\n"; else if (eol == "") eol = "\n" }
  /^[ \t]*\[/ {
    if (in_global && !done) { printf "telepites=OK%s", eol; done = 1 }
    name = $0; gsub(/^[ \t]*\[[ \t]*|[ \t]*\][ \t]*$/, "", name)
    in_global = (tolower(name) == "global")
    seen = seen || in_global
  }
  in_global && /^[ \t]*telepites[ \t]*[=:]/ { if (!done) { printf "telepites=OK%s", (cr ? "\r\n" : "\n"); done = 1 } ; next }
  { printf "%s%s", $0, (cr ? "\r\n" : "\n") }
  END {
    if (eol == "") eol = "\r\n"
    if (in_global && !done) { printf "telepites=OK%s", eol; done = 1 }
    if (!seen) printf "[global]%stelepites=OK%s", eol, eol
  }' "$param" >"$temp"
mv -f -- "$temp" "$param"
: >"$dest/indexel"
