#!/usr/bin/env bash
# Fuzzes the readers of damaged input with libFuzzer: the "bin" archive reader, the .arc reader
# (extraction and listing) and the xmem decoder. Needs clang (apt-get install clang).
#   scripts/fuzz.sh [seconds per target, default 300]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

corpus=build/fuzz/corpus
mkdir -p "$corpus"/{afs,arc,xmem}
# The demo's archives are good seeds for the .arc reader, when the demo has been made.
cp -n demo/game/nativeDX11x64/arc/pc/*.arc "$corpus/arc/" 2>/dev/null || true

run() {
  local target=$1 folder=$2 max_len=$3
  echo "=== $target"
  build/fuzz/fuzz/"$target" "$corpus/$folder" -max_total_time="$seconds" -max_len="$max_len" \
    -artifact_prefix=build/fuzz/ -print_final_stats=1 2>&1 | tail -n 3
}
run afs_archive_fuzz afs 4096
run xmem_decoder_fuzz xmem 8192
run arc_archive_fuzz arc 70000
