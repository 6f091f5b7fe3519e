#!/usr/bin/env bash
# Drafts sent per second through the mail library, as the transport sends them.
#
# In a core environment of its own (a user ID, its mail file), vlmailhost sends N drafts with
# three recipients (two To, one Cc) and a 10 KB body: plain text, then RTF through vlirtf and
# PVX19F. Beside them, PVX19F alone converts the same RTF N times, one pvxhost process per
# conversion as a mail program would call a converter, and once with --repeat in one process.
# Prints each rate. This is not a test: it only measures.
#
# usage: bench/mail_compare.sh [BUILD_DIR] [N]
#   KEEP=1 keeps the environment (its directory is printed).
set -euo pipefail

build="${1:-build}"
count="${2:-300}"
bin="$(cd "$build/bin" && pwd)"
for program in vlmailhost vldb vlshm pvxhost; do
    [ -x "$bin/$program" ] || { echo "no $bin/$program: build first" >&2; exit 1; }
done

work="$(mktemp -d)"
export VLCORE_NS="mailbench$$" VLCORE_DATA="$work/data" VLCORE_LOG="$work/data"
export VLCORE_HOME="$work/data" VORLIN_INI="$work/data/vorlin.ini"
cleanup() {
    "$bin/vlshm" clean "$VLCORE_NS" >/dev/null 2>&1 || true
    if [ "${KEEP:-0}" = 1 ]; then echo "environment: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
mkdir -p "$VLCORE_DATA"
"$bin/vldb" id --user "CN=Ann Lee/O=Acme" --mailfile ann.vdb --mailserver Hub/Acme >/dev/null
"$bin/vldb" create ann.vdb --template mailbox.vdt --title "Ann's mail" >/dev/null

python3 - "$work" <<'PY'
import random, sys
work = sys.argv[1]
random.seed(3)
words = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor".split()
text = ""
while len(text) < 10240:
    text += " ".join(random.choice(words) for _ in range(12)) + "\n"
open(work + "/body.txt", "w").write(text[:10240])
rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\n"
while len(rtf) < 10240:
    line = " ".join("{\\b %s}" % w if random.random() < 0.1 else w
                    for w in (random.choice(words) for _ in range(12)))
    rtf += "\\pard " + line + "\\par\n"
open(work + "/body.rtf", "w").write(rtf + "}")
PY

send() {  # send --text|--rtf FILE
    "$bin/vlmailhost" send --to "CN=Bob Roe/O=Acme" --to "Carl Poe/Acme" --cc "Dan Hu/Acme" \
        --subject "Bench" "$1" "$2" --repeat "$count" | sed -n 's/^drafts=\([0-9]*\) seconds=\(.*\)$/\1 \2/p'
}
rate() {  # rate COUNT SECONDS
    python3 -c "import sys; print('%.1f' % (float(sys.argv[1]) / float(sys.argv[2])))" "$1" "$2"
}

read -r n s < <(send --text "$work/body.txt")
echo "text body:  $n drafts in $s s, $(rate "$n" "$s") drafts/s"
read -r n s < <(send --rtf "$work/body.rtf")
echo "RTF body:   $n drafts in $s s, $(rate "$n" "$s") drafts/s"

start="$(date +%s.%N)"
for _ in $(seq "$count"); do
    "$bin/pvxhost" from PVX19F "$work/body.rtf" "$work/body.int" >/dev/null
done
end="$(date +%s.%N)"
seconds="$(python3 -c "import sys; print('%.3f' % (float(sys.argv[2]) - float(sys.argv[1])))" "$start" "$end")"
echo "PVX19F:     $count pvxhost processes in $seconds s, $(rate "$count" "$seconds") conversions/s"
start="$(date +%s.%N)"
"$bin/pvxhost" --repeat "$count" from PVX19F "$work/body.rtf" "$work/body.int" >/dev/null
end="$(date +%s.%N)"
seconds="$(python3 -c "import sys; print('%.3f' % (float(sys.argv[2]) - float(sys.argv[1])))" "$start" "$end")"
echo "PVX19F:     pvxhost --repeat $count in $seconds s, $(rate "$count" "$seconds") conversions/s"
