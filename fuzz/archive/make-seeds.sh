#!/bin/sh
# Seeds for the archive fuzzer: each archiver-made test fixture behind its kind byte.
# Usage: make-seeds.sh FIXTURE_SCRIPT FIXTURE_DIR SEED_DIR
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
