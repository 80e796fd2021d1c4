#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Idempotent and quiet when everything is already there; run as root.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libncurses-dev
  libsodium-dev
  libpcre2-dev libzip-dev libxml2-dev libfmt-dev libsqlite3-dev
  clang libclang-rt-14-dev
  python3 python3-dbf python3-dbfread
  tmux
  libcairo2-dev libcups2-dev libfontconfig-dev libfreetype-dev fonts-liberation
  poppler-utils cups-daemon cups-client cups-ipp-utils libxml2-utils
  hledger ledger
  # Independent readers of the RTF documents: unrtf, and LibreOffice's writer without a
  # desktop (no recommends, as every package here), which converts them to PDF.
  unrtf libreoffice-writer-nogui
  # The launcher, the console wrapper and the install checker: their toolkit, terminal, font,
  # icons, mounts, desktop entries and font measure; the installer archive; and for their tests
  # an X server of their own, keys sent to windows and the desktop-entry validator.
  libwxgtk3.2-dev xterm fonts-dejavu-core adwaita-icon-theme libmount-dev libglib2.0-dev
  libx11-dev libxft-dev makeself
  xvfb xdotool x11-utils desktop-file-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing packages (${missing[*]}); run as root" >&2
  exit 1
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
