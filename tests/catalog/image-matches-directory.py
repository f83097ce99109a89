#!/usr/bin/python3
"""`zenolt catalog IMAGE.iso` against `zenolt catalog DIR` for the directory the image was made
from (genisoimage with Rock Ridge and Joliet): nothing is mounted, and the Files records of the
two disks, read back by an independent reader (dbfread) in record order, agree in every field
but the disk's name: names, sizes, dates, types, attributes, folders, archive entries and
TREEPOSITI order. Without --title the image's volume label is the title.
Usage: image-matches-directory.py ZENOLT"""
import os
import subprocess
import sys
import tempfile

from dbfread import DBF

zenolt = sys.argv[1]
work = tempfile.mkdtemp(prefix="zenolt-image-")
env = dict(os.environ, HOME=work, TZ="UTC", XDG_CONFIG_HOME=work + "/config",
           XDG_DATA_HOME=work + "/data")
src = os.path.join(work, "src")


def write(rel, text, mtime=1234567890):
    path = os.path.join(src, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    os.utime(path, (mtime, mtime))


write("Readme.txt", "hello")
write("Docs/A long chapter name.txt", "chapter")
write("Docs/Sub/café crème.txt", "utf-8")
write("Photos/IMG_0001.JPG", "x" * 5000, 1500000000)
subprocess.run(["tar", "-C", src, "-czf", os.path.join(src, "Docs/notes.tar.gz"), "Readme.txt",
                "Docs/Sub"], check=True)
subprocess.run(["zip", "-q", "-j", os.path.join(src, "Photos/old.zip"),
                os.path.join(src, "Readme.txt")], check=True)
for rel in ("Docs/notes.tar.gz", "Photos/old.zip"):
    os.utime(os.path.join(src, rel), (1234567890, 1234567890))
image = os.path.join(work, "disk.iso")
subprocess.run(["genisoimage", "-quiet", "-R", "-J", "-V", "Holiday 2009", "-o", image, src],
               check=True, stderr=subprocess.DEVNULL)


def zenolt_run(*args):
    out = subprocess.run([zenolt, *args], env=env, capture_output=True, text=True)
    if out.returncode != 0:
        sys.exit(f"zenolt {' '.join(args)} failed: {out.stderr}")
    return out.stdout


zenolt_run("catalog", src, "--title", "From folder", "--files", "all", "--archives")
said = zenolt_run("catalog", image, "--files", "all", "--archives")
failures = []
if not said.startswith('Catalogued "Holiday 2009"'):
    failures.append(f"the image's label is not the title: {said!r}")

files = DBF(os.path.join(work, "data/Brennick/data/Files.dbf"), encoding="utf-8")
by_disk = {}
for record in files:
    row = {k: v for k, v in record.items() if k not in ("DISKNAME", "RECNUM")}
    by_disk.setdefault(record["DISKNAME"], []).append(row)
folder, img = by_disk.get("From folder", []), by_disk.get("Holiday 2009", [])
if len(folder) != 14:
    failures.append(f"{len(folder)} records from the folder, not 14")
if folder != img:
    for a, b in zip(folder, img):
        if a != b:
            failures.append(f"folder {a}\n   image {b}")
    if len(folder) != len(img):
        failures.append(f"{len(folder)} records from the folder, {len(img)} from the image")
disks = zenolt_run("disks")
if "Holiday 2009" not in disks:
    failures.append(f"disks: {disks}")

print("\n".join(failures) or f"{len(folder)} records agree")
subprocess.run(["rm", "-rf", work])
sys.exit(1 if failures else 0)
