#!/usr/bin/env bash
# make-demo.sh DIR: lays out a ready program folder for trying the program by hand.
set -euo pipefail
target=$1
mkdir -p "$target"
