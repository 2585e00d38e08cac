#!/usr/bin/env bash
# Fuzzes the readers of damaged input with libFuzzer: the "bin" archive reader, the .arc reader
# (extraction and listing), the xmem decoder, and the resource converters' readers and text
# parsers. Needs clang (apt-get install clang).
#   scripts/fuzz.sh [seconds per target, default 300]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

corpus=build/fuzz/corpus
mkdir -p "$corpus"/{afs,arc,xmem,gmd,mod,itl,lot,tex_dds,xfs,xfs_rebuild,xbox_tex,tga}
# The demo's archives are good seeds for the .arc reader, when the demo has been made.
cp -n demo/game/nativeDX11x64/arc/pc/*.arc "$corpus/arc/" 2>/dev/null || true
# Side texts as the extraction writes them are the seeds of the roads back: mutated, they are the
# edits, slips and damage that the roads must read whole or refuse.
for road in lot gmd mod tex_dds xfs_rebuild; do
  cp -n fuzz/seeds/"$road"/* "$corpus/$road/"
done

run() {
  local target=$1 folder=$2 max_len=$3
  echo "=== $target"
  build/fuzz/fuzz/"$target" "$corpus/$folder" -max_total_time="$seconds" -max_len="$max_len" \
    -artifact_prefix=build/fuzz/ -print_final_stats=1 2>&1 | tail -n 3
}
run afs_archive_fuzz afs 4096
run xmem_decoder_fuzz xmem 8192
run arc_archive_fuzz arc 70000
run gmd_fuzz gmd 8192
run mod_fuzz mod 8192
run itl_fuzz itl 70000
run lot_fuzz lot 8192
run tex_dds_fuzz tex_dds 70000
run xfs_reader_fuzz xfs 8192
run xfs_rebuild_fuzz xfs_rebuild 16384
run xbox_tex_fuzz xbox_tex 70000
run tga_reader_fuzz tga 70000
