#!/usr/bin/python3
"""Lists every fixture of the later formats (FIXTURE_DIR/modern) with our reader (archive_list)
and with two independent listers, and checks entry by entry that they agree:
  lsar -j        whole names, sizes, date and time to the even second (DOS precision)
  bsdtar -tvf    whole names, sizes and dates (the day, as its long listing shows it)
Directories end in "/" in our listing and have no size (an ISO lister shows the directory's
extent); the listers' directory names are compared with the "/" removed and size 0. An
archive whose headers are encrypted is listed by neither us nor them. lsar reads no zstd.
Usage: compare-modern.py MAKE_FIXTURES FIXTURE_DIR ARCHIVE_LIST LSAR BSDTAR"""
import datetime
import json
import os
import subprocess
import sys

make, fixtures, archive_list, lsar, bsdtar = sys.argv[1:6]
subprocess.run(["flock", fixtures + ".lock", "sh", make, fixtures], check=True)
modern = os.path.join(fixtures, "modern")
MONTHS = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split()


def dos_fields(packed):
    d, t = packed >> 16, packed & 0xFFFF
    return (1980 + (d >> 9), (d >> 5) & 15, d & 31, t >> 11, (t >> 5) & 63, (t & 31) * 2)


def ours(path):
    rows = []
    for line in subprocess.run([archive_list, path], check=True, capture_output=True,
                               text=True).stdout.splitlines():
        name, size, packed = line.split("\t")[:3]
        rows.append((name.rstrip("/"), int(size), dos_fields(int(packed, 16))))
    return rows


def by_lsar(path):
    out = subprocess.run([lsar, "-j", path], capture_output=True, text=True)
    if out.returncode != 0:
        return []
    rows = []
    for e in json.loads(out.stdout).get("lsarContents", []):
        when = datetime.datetime.strptime(e["XADLastModificationDate"][:19], "%Y-%m-%d %H:%M:%S")
        size = 0 if e.get("XADIsDirectory") else int(e.get("XADFileSize", 0))
        rows.append((e["XADFileName"].rstrip("/"), size,
                     (when.year, when.month, when.day, when.hour, when.minute,
                      when.second & ~1)))
    return rows


def by_bsdtar(path):
    out = subprocess.run([bsdtar, "-tvf", path], capture_output=True, text=True)
    if out.returncode != 0:
        return []
    rows = []
    for line in out.stdout.splitlines():
        f = line.split(None, 8)
        # mode links owner group size month day year-or-time name
        name = f[8].split(" link to ")[0].split(" -> ")[0]
        year = int(f[7]) if ":" not in f[7] else datetime.date.today().year
        if name in (".", "./"):
            continue  # an image's root: no entry of ours
        size = 0 if f[0].startswith("d") else int(f[4])
        rows.append((name.rstrip("/"), size, (year, MONTHS.index(f[5]) + 1, int(f[6]))))
    return rows


failures = 0
checked = 0
for name in sorted(os.listdir(modern)):
    path = os.path.join(modern, name)
    mine = ours(path)
    if name.startswith("locked-headers"):
        if mine:
            print(f"{name}: encrypted headers, yet {len(mine)} entries listed")
            failures += 1
        continue
    listers = [("bsdtar", by_bsdtar(path), lambda r: (r[0], r[1], r[2][:3]))]
    if not name.endswith(".zst"):
        listers.append(("lsar", by_lsar(path), lambda r: r))
    for lister, theirs, key in listers:
        # Listers order some formats differently (ISO by name, the others as stored): compare
        # as sorted lists, the order of the scan's records is checked by the catalogue tests.
        a, b = sorted(key(r) for r in mine), sorted(theirs)
        checked += len(a)
        if not a or a != b:
            print(f"{name}: ours {a}\n    {lister} {b}")
            failures += 1

print(f"{checked} entries compared, {failures} disagreements")
sys.exit(1 if failures or checked == 0 else 0)
