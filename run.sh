#!/usr/bin/env bash
# Installs what is missing, builds, installs the programs into the demo program folder demo/
# (laying out its tables the first time) and starts the accounting program there.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
./scripts/build.sh release rodaro zeqrun zeqwun-wrp dodovir etalon_data
./scripts/make-demo.sh demo
cd demo
exec ./rodaro "$@"
