#!/usr/bin/env bash
# private-cups.sh start DIR | stop DIR
# Runs a cupsd of its own (configuration, spool and logs under DIR, a free port on loopback) with
# a PDF printer "ZenoltPDF" as the default, keeping job files so tests can read what was printed.
# "start" prints the line CUPS_SERVER=127.0.0.1:PORT for the caller to export.
set -euo pipefail
action=$1
dir=$(realpath -m "$2")

case "$action" in
stop)
    [[ -f "$dir/cupsd.pid" ]] && kill "$(cat "$dir/cupsd.pid")" 2>/dev/null || true
    exit 0
    ;;
start) ;;
*) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac

mkdir -p "$dir"/{spool,cache,state,log,ppd,tmp}
# The filters run as lp and write their temporary files here.
chmod 1777 "$dir/tmp"
chmod 0755 "$dir"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
cat > "$dir/cups-files.conf" <<CONF
ServerRoot $dir
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
TempDir $dir/tmp
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
User lp
Group lp
CONF
cat > "$dir/cupsd.conf" <<CONF
Listen 127.0.0.1:$port
LogLevel warn
PreserveJobFiles Yes
PreserveJobHistory Yes
Browsing No
DefaultAuthType None
WebInterface No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
    Allow all
  </Limit>
</Policy>
CONF
/usr/sbin/cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" >"$dir/log/cupsd.out" 2>&1 &
echo $! >"$dir/cupsd.pid"

export CUPS_SERVER=127.0.0.1:$port
# A start that fails part way leaves no server behind.
trap 'kill "$(cat "$dir/cupsd.pid")" 2>/dev/null' ERR
# lpstat -r exits 0 either way; its words tell whether the scheduler answers yet.
for _ in $(seq 300); do
    [[ $(lpstat -r 2>/dev/null) == "scheduler is running" ]] && break
    sleep 0.1
done
# lpadmin warns that printer drivers are deprecated; the PDF printer still needs one.
lpadmin -p ZenoltPDF -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd 2>/dev/null
lpadmin -d ZenoltPDF
cupsenable ZenoltPDF
cupsaccept ZenoltPDF
trap - ERR
echo "CUPS_SERVER=$CUPS_SERVER"
