#!/bin/sh
# Builds the archive fixtures with the real archivers (zip, zipnote, arc, arj, lha) and ZOO
# archives with make-zoo.py; in OUTDIR/modern the later formats read through libarchive (tar
# with gzip, bzip2, xz, zstd; 7z; cpio; CAB by gcab; ISO 9660 by genisoimage; LZH levels 1 and
# 2 by jlha) and RAR 4 archives of stored entries by make-rar4.py (no free program writes RAR).
# Usage: make-fixtures.sh OUTDIR
# Dates are fixed with touch -d and TZ=UTC, so every packed DOS date is known in advance.
# OUTDIR/.stamp holds this script's checksum; an up-to-date OUTDIR is left alone.
set -eu
out=$1
here=$(cd "$(dirname "$0")" && pwd)
sum=$(cat "$here/make-fixtures.sh" "$here/make-zoo.py" "$here/make-rar4.py" | sha1sum |
    cut -d' ' -f1)
if [ -f "$out/.stamp" ] && [ "$(cat "$out/.stamp")" = "$sum" ]; then
    exit 0
fi

export TZ=UTC LC_ALL=C.UTF-8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work"   # the LZH archiver is a Java program; keep it out of the user's home
src="$work/src"
dst="$work/out"
mkdir -p "$src/DOCS" "$dst"

printf 'hello world' > "$src/README.TXT"
head -c 100 /dev/zero | tr '\0' 'c' > "$src/DOCS/CHAPTER01.TXT"
i=0
while [ $i -lt 700 ]; do
    printf 'line %05d of a compressible file\n' $i
    i=$((i + 1))
done > "$src/BIG.BIN"                                  # 23,800 bytes
utf8name=$(printf 'caf\303\251.txt')
printf 'caf\303\251' > "$src/$utf8name"                    # a UTF-8 name
printf 'locked' > "$src/LOCKED.TXT"
chmod 0444 "$src/LOCKED.TXT"
touch -d '2001-02-03 04:05:06' "$src/README.TXT"
touch -d '1999-12-31 23:59:58' "$src/DOCS/CHAPTER01.TXT"
touch -d '2010-06-15 12:30:00' "$src/BIG.BIN" "$src/$utf8name" "$src/LOCKED.TXT"
touch -d '2005-05-05 05:05:04' "$src/DOCS"

# jlha-utils makes archives; lhasa, which may also answer to "lha", only extracts.
lha=$(command -v jlha || command -v lha)

cd "$src"

# ZIP: three files, one with a comment longer than the 25 characters an entry keeps.
zip -q -X -D "$dst/three.zip" README.TXT DOCS/CHAPTER01.TXT BIG.BIN
zipnote "$dst/three.zip" > "$work/notes"
awk '{ print } /^@ BIG.BIN$/ { print "Big binary file for the catalogue test" }' \
    "$work/notes" > "$work/notes2"
zipnote -w "$dst/three.zip" < "$work/notes2"
# A directory entry and a read-only file: DOS attribute bits 16 and 1.
zip -q -X "$dst/attrs.zip" DOCS/ LOCKED.TXT
# A UTF-8 name.
zip -q -X "$dst/utf8.zip" "$utf8name"
# An archive comment that pushes the end record out of the last 2000 bytes.
zip -q -X "$dst/long-comment.zip" README.TXT
head -c 3000 /dev/zero | tr '\0' 'z' | zip -q -z "$dst/long-comment.zip"

# ARC; the PAK fixture is the same bytes under the other extension.
arc aq "$dst/two.arc" README.TXT BIG.BIN > /dev/null
chmod 0644 "$dst/two.arc"
cp "$dst/two.arc" "$dst/two.pak"

# ARJ with file comments and an archive comment in the main header.
printf 'Read me first' > "$work/c1"
printf 'A chapter comment that is longer than forty characters' > "$work/c2"
printf 'Archive comment' > "$work/c3"
arj a "$dst/comments.arj" README.TXT DOCS/CHAPTER01.TXT BIG.BIN -y > /dev/null
arj c "$dst/comments.arj" README.TXT "-jz$work/c1" -y > /dev/null
arj c "$dst/comments.arj" DOCS/CHAPTER01.TXT "-jz$work/c2" -y > /dev/null
arj c "$dst/comments.arj" "-z$work/c3" -y > /dev/null

# LZH with level-0 headers (directory prefix stored with a backslash), and level 2.
"$lha" c0q "$dst/level0.lzh" README.TXT DOCS/CHAPTER01.TXT BIG.BIN > /dev/null
"$lha" c2q "$dst/level2.lzh" README.TXT > /dev/null

# ZOO by our own generator.
/usr/bin/python3 "$here/make-zoo.py" "$dst/chain.zoo"

# The later formats: whole paths longer than 12 characters, a UTF-8 name, a directory.
m="$dst/modern"
mkdir -p "$m" "$src/DOCS/A deeper folder"
printf 'deep' > "$src/DOCS/A deeper folder/a file with a long name.txt"
touch -d '2012-12-12 12:12:12' "$src/DOCS/A deeper folder/a file with a long name.txt"
touch -d '2005-05-05 05:05:04' "$src/DOCS/A deeper folder" "$src/DOCS"
set -- README.TXT DOCS "$utf8name" BIG.BIN
tar --format=gnu --owner=0 --group=0 -cf "$m/plain.tar" "$@"
gzip -9n < "$m/plain.tar" > "$m/gzip.tar.gz"
cp "$m/gzip.tar.gz" "$m/short.tgz"
bzip2 -9 < "$m/plain.tar" > "$m/bzip2.tar.bz2"
xz -9 < "$m/plain.tar" > "$m/xz.tar.xz"
zstd -q -19 < "$m/plain.tar" > "$m/zstd.tar.zst"
7z a -bd -bso0 -mtc=off "$m/seven.7z" "$@"
# Encrypted data, readable headers: names listed. Encrypted headers: the archive only.
7z a -bd -bso0 -psecret "$m/locked-data.7z" README.TXT BIG.BIN
7z a -bd -bso0 -psecret -mhe=on "$work/locked-headers.7z" README.TXT BIG.BIN
find "$@" | sort | cpio --quiet -o -H newc > "$m/newc.cpio"
find "$@" | sort | cpio --quiet -o -H odc > "$m/odc.cpio"
find "$@" | sort | cpio --quiet -o -H bin > "$m/binary.cpio"
gcab -c -n "$m/cabinet.cab" README.TXT BIG.BIN "DOCS/A deeper folder/a file with a long name.txt"
"$lha" c1q "$m/level1.lzh" README.TXT DOCS/CHAPTER01.TXT BIG.BIN > /dev/null
cp "$dst/level2.lzh" "$m/level2.lzh"
/usr/bin/python3 "$here/make-rar4.py" "$m/stored.rar" README.TXT=README.TXT DOCS/ \
    "DOCS/A deeper folder/a file with a long name.txt=DOCS/A deeper folder/a file with a long name.txt"
# A disk image holding a tree and archives of both generations.
mkdir -p "$work/iso"
cp -a "$src/." "$work/iso/"
cp "$dst/three.zip" "$m/plain.tar" "$work/iso/DOCS/"
touch -d '2010-06-15 12:30:00' "$work/iso/DOCS/three.zip" "$work/iso/DOCS/plain.tar"
touch -d '2005-05-05 05:05:04' "$work/iso/DOCS"
genisoimage -quiet -R -J -V 'ZENOLT TEST' -o "$m/disk.iso" "$work/iso" 2> /dev/null
mv "$work/locked-headers.7z" "$m/locked-headers.7z"

chmod 0644 "$src/LOCKED.TXT"
rm -rf "$out"
mv "$dst" "$out"
echo "$sum" > "$out/.stamp"
