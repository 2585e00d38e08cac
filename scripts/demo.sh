#!/usr/bin/env bash
# Builds the programs, lays out the demo install in demo/ and starts the mod manager there.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset default >/dev/null
cmake --build --preset default --target tavrocModManager tessary tavrocArchiveTool
python3 scripts/make_demo.py
cd demo
exec ./tavrocModManager
