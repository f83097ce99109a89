#!/usr/bin/env bash
# zenolt label --print end to end through a private CUPS server with a PDF printer: the job
# reaches the named printer with the copies asked for and holds the disk's title; a printer that
# is not installed is refused. Also zenolt layouts. Skips (77) without cupsd or the PDF printer.
set -euo pipefail
zenolt=$1
cups_script=$2
for tool in cupsd lpstat ipptool pdftotext; do
    command -v "$tool" >/dev/null || { echo "SKIP: no $tool"; exit 77; }
done
[[ -f /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd ]] || { echo "SKIP: no PDF printer"; exit 77; }
work=$(mktemp -d)
chmod 0755 "$work"
trap 'bash "$cups_script" stop "$work/cups"; rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export PAPERSIZE=letter
mkdir -p "$work/disk" "$HOME"
echo one >"$work/disk/notes.txt"

fail() { echo "FAIL: $*" >&2; exit 1; }
expect_exit() {  # expect_exit CODE COMMAND...
    local want=$1 got=0
    shift
    "$@" >"$work/out" 2>"$work/err" || got=$?
    [[ $got == "$want" ]] || fail "$* exited $got, not $want: $(cat "$work/err")"
}

# zenolt layouts, first in a new install: index, label size, labels per sheet, paper.
expect_exit 0 "$zenolt" layouts
grep -qE '^ *9 +Zip disk +63\.5 x 50\.8 mm +15 +\(3 x 5\) +Letter$' "$work/out" ||
    fail "zenolt layouts: $(cat "$work/out")"
[[ $(grep -c . "$work/out") == 11 ]] || fail "zenolt layouts: not a header and 10 lines"

expect_exit 0 "$zenolt" catalog "$work/disk" --title "Print Test" --files all

line=$(bash "$cups_script" start "$work/cups" | grep '^CUPS_SERVER=')
export "${line?}"
expect_exit 1 "$zenolt" label "Print Test" --print --printer NoSuchPrinter
grep -q "NoSuchPrinter" "$work/err" && grep -q "ZenoltPDF" "$work/err" ||
    fail "an unknown printer: $(cat "$work/err")"
expect_exit 2 "$zenolt" label "Print Test" --print --output "$work/x.pdf"
expect_exit 2 "$zenolt" label "Print Test" --print --copies 0

expect_exit 0 "$zenolt" label "Print Test" --print --printer zenoltpdf --copies 2
for _ in $(seq 300); do
    [[ -z $(lpstat -o 2>/dev/null) ]] && [[ -n $(lpstat -W completed -o 2>/dev/null) ]] && break
    sleep 0.2
done
job=$(lpstat -W completed -o | awk 'NR==1 {print $1}')
[[ $job == ZenoltPDF-* ]] || fail "no completed job on ZenoltPDF: $(lpstat -W all -o)"
cat >"$work/copies.test" <<'TEST'
{
    OPERATION Get-Job-Attributes
    GROUP operation-attributes-tag
    ATTR charset attributes-charset utf-8
    ATTR naturalLanguage attributes-natural-language en
    ATTR uri printer-uri $uri
    ATTR integer job-id $job
    ATTR keyword requested-attributes copies
    DISPLAY copies
}
TEST
copies=$(ipptool -tv -d job="${job##*-}" "ipp://$CUPS_SERVER/printers/ZenoltPDF" "$work/copies.test" |
    awk '/copies \(integer\)/ {print $NF}' | tail -1)
document=$(ls "$work"/cups/spool/d*-001 | tail -1)
pages=$(pdfinfo "$document" 2>/dev/null | awk '/^Pages:/ {print $2}')
# Either CUPS makes the copies or the document holds them.
[[ $copies == 2 || $pages == 2 ]] || fail "copies $copies, pages $pages: not 2 copies"
pdftotext "$document" - | grep -q "Print Test" || fail "the printed document lacks the title"
echo PASS
