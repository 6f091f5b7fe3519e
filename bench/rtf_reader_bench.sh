#!/usr/bin/env bash
# Throughput of the RTF reader: a generated RTF document of about 10 MB converted by PVX19F
# (through pvxhost), by "unrtf --text" and by "pandoc -f rtf -t plain", one process per
# conversion, best of three runs each. Prints the seconds and the ratios to PVX19F.
#
# usage: bench/rtf_reader_bench.sh [BUILD_DIR] [MEGABYTES]
set -euo pipefail

build="${1:-build}"
megabytes="${2:-10}"
pvxhost="$build/bin/pvxhost"
[ -x "$pvxhost" ] || { echo "no $pvxhost: build first" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Word-processor RTF as writers produce it: a font and colour table, styled paragraphs with
# indents, tabs, alignment, character runs, escapes and Unicode characters.
python3 - "$work/big.rtf" "$megabytes" <<'PY'
import random, sys
path, megabytes = sys.argv[1], int(sys.argv[2])
random.seed(7)
words = ("the quick brown fox jumps over lazy dog conversion filter intermediate format "
         "paragraph character attribute colour table group state tab stop").split()
head = ("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}"
        "{\\f1\\fswiss\\fcharset0 Arial;}{\\f2\\fmodern Courier New;}}"
        "{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
        "\\paperw12240\\paperh15840\\margl1800\\margr1800\\widowctrl\n")
runs = ["{\\b %s}", "{\\i %s}", "{\\ul %s}", "{\\cf2 %s}", "{\\f1\\fs20 %s}", "%s",
        "caf\\'e9 %s", "\\u8220?%s\\u8221?", "{\\scaps %s}", "%s\\tab"]
paras = ["\\pard\\li720\\fi-360\\tx1440\\tx2880 ", "\\pard\\qc ", "\\pard\\qj\\sa120 ",
         "\\pard\\sl360 ", "\\pard "]
target = megabytes * 1024 * 1024
with open(path, "w") as out:
    out.write(head)
    size = len(head)
    while size < target:
        parts = [random.choice(paras)]
        for _ in range(random.randint(8, 30)):
            text = " ".join(random.choice(words) for _ in range(random.randint(1, 6))) + " "
            parts.append(random.choice(runs) % text)
        parts.append("\\par\n")
        chunk = "".join(parts)
        out.write(chunk)
        size += len(chunk)
    out.write("}\n")
PY
printf 'input: %s bytes\n' "$(stat -c %s "$work/big.rtf")"

best() {  # best wall time of three runs of the command, in seconds
    local t best=""
    for _ in 1 2 3; do
        local start end
        start=$(date +%s.%N)
        "$@" >/dev/null 2>&1 || true
        end=$(date +%s.%N)
        t=$(echo "$end - $start" | bc -l)
        if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
    done
    printf '%.3f' "$best"
}

ours=$(best "$pvxhost" from PVX19F "$work/big.rtf" "$work/big.int")
printf 'PVX19F (pvxhost):        %6s s\n' "$ours"
for tool in unrtf pandoc; do
    if ! command -v "$tool" >/dev/null; then printf '%-24s not installed\n' "$tool:"; continue; fi
    if [ "$tool" = unrtf ]; then
        t=$(best unrtf --text "$work/big.rtf")
        label="unrtf --text"
    else
        t=$(best pandoc -f rtf -t plain "$work/big.rtf" -o "$work/big.txt")
        label="pandoc -f rtf -t plain"
    fi
    printf '%-24s %6s s   %6.1f x PVX19F\n' "$label:" "$t" "$(echo "$t / $ours" | bc -l)"
done
