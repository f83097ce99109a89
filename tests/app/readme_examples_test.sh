#!/usr/bin/env bash
# The command-line examples of the README, run as written: every line starting with "zenolt " in
# the sh blocks of its "The command line" section, in order, with zenolt on PATH, a temporary HOME
# (so a temporary install directory) and a small disk tree standing in for /media/stick.
set -euo pipefail
zenolt=$1
readme=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home
unset XDG_CONFIG_HOME XDG_DATA_HOME
mkdir -p "$HOME" "$work/bin" "$work/run" "$work/stick/Docs" "$work/stick/Photos"
ln -s "$zenolt" "$work/bin/zenolt"
export PATH=$work/bin:$PATH
echo hello >"$work/stick/Readme.txt"
echo report >"$work/stick/Docs/Report.doc"

fail() { echo "FAIL: $*" >&2; exit 1; }

mapfile -t examples < <(awk '
    /^### / { in_section = ($0 == "### The command line") }
    in_section && /^```/ { in_sh = !in_sh && ($0 == "```sh"); next }
    in_section && in_sh && /^zenolt / { print }' "$readme")
(( ${#examples[@]} >= 5 )) || fail "found only ${#examples[@]} examples in $readme"

cd "$work/run"
for example in "${examples[@]}"; do
    command=${example//\/media\/stick/$work/stick}
    echo "\$ $example"
    status=0
    bash -c "$command" >"$work/out" 2>"$work/err" || status=$?
    [[ $status == 0 ]] || fail "'$example' exited $status: $(cat "$work/err")"
    case $example in
        "zenolt catalog "*)
            grep -q ' entries$' "$work/out" || fail "'$example' printed: $(cat "$work/out")" ;;
        "zenolt search Read"*)
            grep -q '^Readme.txt' "$work/out" || fail "'$example' found: $(cat "$work/out")" ;;
        "zenolt disks"*)
            grep -q '^Backup' "$work/out" || fail "'$example' listed: $(cat "$work/out")" ;;
    esac
done
[[ -s label.pdf ]] || fail "no label.pdf"
cmp -s "$HOME/.local/share/Brennick/labels/Zip disk.qr2" "My zip.qr2" ||
    fail "dump and compile changed the layout"
[[ -z $(zenolt disks) ]] || fail "the example's disk was not deleted"
echo "README examples: ${#examples[@]} ran as written"
