#!/usr/bin/python3
"""Lists every archive fixture with our reader (archive_list) and with lsar, and checks that
they agree entry by entry: our name is lsar's name (its last component for LZH) cut to 12
characters, and sizes and dates are equal.
Usage: compare-lsar.py MAKE_FIXTURES FIXTURE_DIR ARCHIVE_LIST LSAR"""
import datetime
import json
import os
import subprocess
import sys

make, fixtures, archive_list, lsar = sys.argv[1:5]
subprocess.run(["flock", fixtures + ".lock", "sh", make, fixtures], check=True)

# Archives our reader lists on purpose differently: nothing for the ZIP; the level-2 LZH and
# the later formats (modern/) are compared by compare-modern.py, whole names kept.
SKIP = {"long-comment.zip", "level2.lzh", "modern"}


def dos_fields(packed):
    d, t = packed >> 16, packed & 0xFFFF
    return (1980 + (d >> 9), (d >> 5) & 15, d & 31, t >> 11, (t >> 5) & 63, (t & 31) * 2)


failures = 0
checked = 0
for name in sorted(os.listdir(fixtures)):
    if name.startswith(".") or name in SKIP:
        continue
    path = os.path.join(fixtures, name)
    ours = subprocess.run([archive_list, path], check=True, capture_output=True,
                          text=True).stdout.splitlines()
    theirs = json.loads(subprocess.run([lsar, "-j", path], check=True, capture_output=True,
                                       text=True).stdout)["lsarContents"]
    if len(ours) != len(theirs):
        print(f"{name}: {len(ours)} entries, lsar {len(theirs)}")
        failures += 1
        continue
    for line, entry in zip(ours, theirs):
        our_name, size, packed = line.split("\t")[:3]
        full = entry["XADFileName"]
        if name.endswith(".lzh"):
            full = full.rsplit("/", 1)[-1]
        if entry.get("XADIsDirectory") and not full.endswith("/"):
            full += "/"
        when = datetime.datetime.strptime(entry["XADLastModificationDate"][:19],
                                          "%Y-%m-%d %H:%M:%S")
        want = (full[:12], int(entry.get("XADFileSize", 0)),
                (when.year, when.month, when.day, when.hour, when.minute, when.second))
        got = (our_name, int(size), dos_fields(int(packed, 16)))
        checked += 1
        if got != want:
            print(f"{name}: ours {got}, lsar {want}")
            failures += 1

print(f"{checked} entries compared, {failures} disagreements")
sys.exit(1 if failures or checked == 0 else 0)
