#!/usr/bin/env bash
# make-package.sh [--owner TEXT] [--fast]: makes build/package/vorn-<version>.tar.gz, the
# installation package: the install checker "dodovir", the installer "kordal" and "verzio.ini".
# Unpacked into a program folder and run there as ./dodovir, it refuses an older version,
# hands the version and owner over to the accounting program and installs.
#
#   "kordal" is a self-extracting archive (makeself; --nox11, else it opens an xterm when it has
#   no terminal; --sha256) of the programs, the icon, the shipped tables and kordal-install.sh.
#   --fast leaves the archive uncompressed, for the tests. The programs are stripped either way:
#   it takes a second and shrinks the payload sixfold, which every later step of the package
#   (makeself's checksums, its extraction, the outer gzip) then reads and writes.
#   "verzio.ini": [global] verzio = the program's version, tulajdonos = the owner, in
#   Windows-1250 with CR LF line ends.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VORN_BUILD:-$root/build}
owner=""
fast=0
while [ $# -gt 0 ]; do
  case "$1" in
    --owner) owner=${2:?--owner needs a text}; shift 2 ;;
    --fast) fast=1; shift ;;
    *) echo "usage: make-package.sh [--owner TEXT] [--fast]" >&2; exit 2 ;;
  esac
done
version=$(sed -n 's/.*kProgramVersion = "\([^"]*\)".*/\1/p' "$root/src/shell/rodaro.h")
[ -n "$version" ] || { echo "make-package: no version in src/shell/rodaro.h" >&2; exit 1; }
for program in rodaro zeqrun zeqwun-wrp dodovir; do
  [ -x "$build/bin/$program" ] || { echo "make-package: $build/bin/$program is missing; run ./scripts/build.sh release first" >&2; exit 1; }
done
[ -d "$build/etalon-out/etalon" ] || { echo "make-package: $build/etalon-out is missing" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
payload="$work/payload"
out="$work/out"
mkdir -p "$payload" "$out"
for program in rodaro zeqrun zeqwun-wrp; do cp "$build/bin/$program" "$payload/"; done
cp "$build/bin/dodovir" "$out/"
cp "$root/src/wrapper/zeqwun-wrp.svg" "$payload/"
cp -r "$build/etalon-out" "$payload/etalon-out"
cp "$root/scripts/kordal-install.sh" "$payload/"
strip "$payload/rodaro" "$payload/zeqrun" "$payload/zeqwun-wrp" "$out/dodovir"
options=(--nox11 --sha256 --quiet)
if [ "$fast" -eq 1 ]; then
  options+=(--nocomp)
else
  options+=(--xz)
fi
makeself "${options[@]}" "$payload" "$out/kordal" "Vorn $version" ./kordal-install.sh >/dev/null
{
  printf '[global]\r\nverzio=%s\r\n' "$version"
  printf 'tulajdonos=%s\r\n' "$owner" | iconv -f UTF-8 -t WINDOWS-1250
} >"$out/verzio.ini"
mkdir -p "$build/package"
tar -C "$out" -czf "$build/package/vorn-$version.tar.gz" dodovir kordal verzio.ini
echo "$build/package/vorn-$version.tar.gz"
