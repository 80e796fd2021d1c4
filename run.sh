#!/usr/bin/env bash
# Installs what is missing, builds, and starts the accounting program in demo/.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
./scripts/build.sh release rodaro etalon_data
[ -d demo ] || ./scripts/make-demo.sh demo
cd demo
exec ../build/bin/rodaro "$@"
