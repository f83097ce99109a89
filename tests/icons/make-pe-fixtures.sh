#!/bin/sh
# Builds the PE programs and libraries the icon tests read, with the MinGW binutils:
#   multi64.exe  PE32+ program, five group icons (named and numeric, given out of order)
#   multi32.dll  PE32 library, the same icons
#   data64.dll   PE32+ library with a data resource and no icons
# usage: make-pe-fixtures.sh OUT_DIR ICONS_DIR
set -eu
out=$1
icons=$2
mkdir -p "$out"
cd "$out"
cat > multi.rc <<RC
7 ICON "$icons/cd.ico"
zeta ICON "$icons/dvd.ico"
2 ICON "$icons/floppy.ico"
ALPHA ICON "$icons/folder.ico"
300 ICON "$icons/music.ico"
RC
cat > data.rc <<RC
1 RCDATA { "no icons here" }
RC
printf '.globl start\nstart:\n ret\n' > stub.s
for arch in x86_64 i686; do
    "$arch-w64-mingw32-as" stub.s -o "stub-$arch.o"
    "$arch-w64-mingw32-windres" --preprocessor=cat -i multi.rc -O coff -o "multi-$arch.o"
    "$arch-w64-mingw32-windres" --preprocessor=cat -i data.rc -O coff -o "data-$arch.o"
done
x86_64-w64-mingw32-ld -e start stub-x86_64.o multi-x86_64.o -o multi64.exe
i686-w64-mingw32-ld --dll -e start stub-i686.o multi-i686.o -o multi32.dll
x86_64-w64-mingw32-ld --dll -e start stub-x86_64.o data-x86_64.o -o data64.dll
