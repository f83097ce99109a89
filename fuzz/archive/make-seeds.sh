#!/bin/sh
# Seeds for the archive fuzzers: each archiver-made test fixture behind its kind byte; with
# MODERN_SEED_DIR, the fixtures of the later formats for the libarchive path (0 an archive,
# 1 a disk image; at most the first 100 kB of each, which keeps runs quick).
# Usage: make-seeds.sh FIXTURE_SCRIPT FIXTURE_DIR SEED_DIR [MODERN_SEED_DIR]
set -eu
sh "$1" "$2"
mkdir -p "$3"
for f in "$2"/*.*; do
    case "$f" in
        *.zip) k='\001' ;; *.arc) k='\002' ;; *.pak) k='\003' ;;
        *.zoo) k='\004' ;; *.lzh) k='\005' ;; *.arj) k='\006' ;;
        *) continue ;;
    esac
    { printf "$k"; cat "$f"; } > "$3/$(basename "$f")"
done
[ $# -ge 4 ] || exit 0
mkdir -p "$4"
for f in "$2"/modern/*; do
    case "$f" in *.iso) k='\001' ;; *) k='\000' ;; esac
    { printf "$k"; head -c 100000 "$f"; } > "$4/$(basename "$f")"
done
