#!/usr/bin/env bash
# zenolt label and zenolt layout end to end, in a temporary HOME: a catalogued disk's label as PDF
# (holding its title and file names) and as PNG, the layout round trip, and the exit codes of
# the failures.
set -euo pipefail
zenolt=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
mkdir -p "$work/disk/Docs" "$HOME"
echo one >"$work/disk/Docs/readme.txt"
echo two >"$work/disk/notes.txt"

fail() { echo "FAIL: $*" >&2; exit 1; }
expect_exit() {  # expect_exit CODE COMMAND...
    local want=$1 got=0
    shift
    "$@" >"$work/out" 2>"$work/err" || got=$?
    [[ $got == "$want" ]] || fail "$* exited $got, not $want: $(cat "$work/err")"
}

expect_exit 0 "$zenolt" catalog "$work/disk" --title "Label Test" --files all
expect_exit 0 "$zenolt" label "Label Test" --output "$work/label.pdf"
text=$(pdftotext "$work/label.pdf" -)
for want in "Label Test" "Notes.txt" "Readme.txt" '\Docs'; do
    grep -qF -- "$want" <<<"$text" || fail "the label lacks $want"
done
expect_exit 0 "$zenolt" label "Label Test" --layout "Zip disk" --position 4 --output "$work/label.png"
[[ $(head -c 8 "$work/label.png" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] ||
    fail "label.png is not a PNG file"

layouts=$XDG_DATA_HOME/Brennick/labels
expect_exit 0 "$zenolt" layout dump "$layouts/Zip disk.qr2"
cp "$work/out" "$work/zip.json"
expect_exit 0 "$zenolt" layout compile "$work/zip.json" "$work/zip.qr2"
cmp -s "$layouts/Zip disk.qr2" "$work/zip.qr2" || fail "dump and compile changed the layout"
# A user's edit of the source: margins, a pitch and a label of their own (Windows-1252 text),
# compiled and printed.
python3 - "$work/zip.json" "$work/edited.json" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
for r in d["records"]:
    if r["record"] == "report":
        r["leftMargin"] = 5
    if r["record"] == "sheet":
        r["rowPitch"] = 50.9
d["records"].insert(3, {"record": "label", "name": "Owner", "text": "Caf\u00e9 Team",
                        "header": {"bandNum": 1, "left": 3, "top": 45, "width": 30, "height": 4},
                        "font": {"size": 7}})
json.dump(d, open(sys.argv[2], "w"), indent=2, ensure_ascii=False)
PY
expect_exit 0 "$zenolt" layout compile "$work/edited.json" "$work/Edited.qr2"
expect_exit 0 "$zenolt" layout dump "$work/Edited.qr2"
grep -q '"rowPitch": 50.9$' "$work/out" || fail "the edited pitch did not come back as 50.9"
expect_exit 0 "$zenolt" label "Label Test" --layout "$work/Edited.qr2" --position 2 \
    --output "$work/edited.pdf"
pdftotext "$work/edited.pdf" - | grep -q "Café Team" || fail "the edited layout's label is missing"
sed 's/Caf\\u00e9 Team/Caf\\u00e9 \\u2192 Team/; s/Café Team/Café → Team/' "$work/edited.json" \
    >"$work/bad.json"
expect_exit 1 "$zenolt" layout compile "$work/bad.json" "$work/Bad.qr2"
grep -q '"text" holds' "$work/err" || fail "a character outside Windows-1252: $(cat "$work/err")"

# Several disks: consecutive positions, going on on a new sheet; every title must be stored.
expect_exit 0 "$zenolt" catalog "$work/disk" --title "Second Disk" --files all
expect_exit 0 "$zenolt" label "Label Test" "Second Disk" --layout "Zip disk" --position 15 \
    --output "$work/sheet.pdf"
[[ $(pdfinfo "$work/sheet.pdf" | awk '/^Pages:/ {print $2}') == 2 ]] || fail "sheet.pdf: not 2 pages"
pdftotext -f 1 -l 1 "$work/sheet.pdf" - | grep -q "Label Test" || fail "sheet 1 lacks Label Test"
pdftotext -f 2 -l 2 "$work/sheet.pdf" - | grep -q "Second Disk" || fail "sheet 2 lacks Second Disk"
expect_exit 1 "$zenolt" label "Label Test" "No Such Disk" --output "$work/x.pdf"
[[ ! -e $work/x.pdf ]] || fail "a missing title still wrote x.pdf"
# The printer calibration: --offset, else the setting; a setting that is no offset is said.
expect_exit 2 "$zenolt" label "Label Test" --offset 3 --output "$work/x.png"
expect_exit 2 "$zenolt" label "Label Test" --offset 60,0 --output "$work/x.png"
expect_exit 0 "$zenolt" label "Label Test" --offset -1.5,2 --output "$work/offset.png"
mkdir -p "$XDG_CONFIG_HOME"
printf '[Defaults]\nLabelOffset=two\n' >"$XDG_CONFIG_HOME/Brennick.ini"
expect_exit 0 "$zenolt" label "Label Test" --output "$work/offset.png"
grep -q "LabelOffset setting" "$work/err" || fail "a bad LabelOffset setting is not said"
rm "$XDG_CONFIG_HOME/Brennick.ini"
expect_exit 1 "$zenolt" label "No Such Disk" --output "$work/x.pdf"
expect_exit 1 "$zenolt" label "Label Test" --layout "No such layout" --output "$work/x.pdf"
expect_exit 2 "$zenolt" label "Label Test"
expect_exit 2 "$zenolt" label "Label Test" --output "$work/x.txt"
expect_exit 1 "$zenolt" label "Label Test" --layout "Zip disk" --position 99 --output "$work/x.pdf"
expect_exit 2 "$zenolt" layout frobnicate
# A blank title would store a disk that cannot be found again.
expect_exit 2 "$zenolt" catalog "$work/disk" --title "   "
echo "label command: all cases passed"
