#!/usr/bin/env bash
# Submissions through the transport provider: mapi-spooler sends one message (3 product
# recipients, a 10 KB text body, a 100 KB attachment) N times through vlmxp32.so into a fresh
# user's mail file, while its resident memory is sampled every second.
#
# usage: bench/mapi_submit.sh BUILD_DIR [COUNT]
#   COUNT submissions (default 10000). Nothing is left behind: the run's directory (and the
#   mail.box it fills, about 110 KB a message) and its namespace go at the end.
#
# Figures: submissions per second, the resident memory of the first and last samples and the
# peak, and the MAPI blocks and objects alive at the end ("leaks", 0 when all went back).
set -euo pipefail

build="$(cd "${1:?usage: bench/mapi_submit.sh BUILD_DIR [COUNT]}" && pwd)"
count="${2:-10000}"
bin="$build/bin"
for p in mapi-spooler vlmxp32.so vldb vlshm; do
    [ -e "$bin/$p" ] || { echo "mapi_submit: $bin/$p missing (build first)" >&2; exit 1; }
done
work="$(mktemp -d /tmp/vorlin-mapi-bench-XXXXXX)"
ns="mapibench$$"
cleanup() {
    "$bin/vlshm" clean "$ns" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
export VLCORE_NS="$ns" VLCORE_DATA="$work" VLCORE_LOG="$work" VLCORE_HOME="$work"
export VORLIN_INI="$work/vorlin.ini"
cd "$work"
"$bin/vldb" id --user "CN=Ann Lee/O=Acme" --password pw --mailfile ann.vdb \
    --mailserver "Hub/Acme" >/dev/null
"$bin/vldb" create ann.vdb --template mailbox.vdt >/dev/null
head -c 7500 /dev/urandom | base64 -w 76 >body.txt
head -c 102400 /dev/urandom >attachment.bin
cat >message.txt <<MSG
to: VORLIN Bob Roe <CN=Bob Roe/O=Acme>
to: VORLIN Carl Poe <CN=Carl Poe/O=Acme>
cc: VORLIN Dee Poe <CN=Dee Poe/O=Acme>
subject: Submission
text: $work/body.txt
attach: $work/attachment.bin
MSG
"$bin/mapi-spooler" --profile profile.txt --no-dialog configure --password pw >/dev/null
"$bin/mapi-spooler" --profile profile.txt --no-dialog send message.txt --repeat "$count" \
    >run.out &
pid=$!
: >rss.txt
while kill -0 "$pid" 2>/dev/null; do
    awk '/^VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null >>rss.txt || true
    sleep 1
done
wait "$pid" || { cat run.out; exit 1; }
grep -E '^(messages=|leaks )' run.out
awk 'NF { if (!first) first = $1; last = $1; if ($1 > peak) peak = $1 }
     END { printf "rss_kb first=%d last=%d peak=%d\n", first, last, peak }' rss.txt
awk -F'[= ]' '/^messages=/ { printf "submissions_per_second=%.1f\n", $2 / $4 }' run.out
