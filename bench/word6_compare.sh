#!/usr/bin/env bash
# Speed and memory of the Word 6 reader (PVX49F through pvxhost) beside antiword and wvHtml
# (wv) on the same generated documents.
#
# For each size (megabytes of text; default 5) tests/word6/make_doc.py writes a document of
# many styled paragraphs with bold and italic runs (gsf needed), and each reader converts it:
# PVX49F into the intermediate format, antiword to plain text, wvHtml to HTML. For each it
# prints the best wall time of the runs and the peak resident memory that /usr/bin/time -v
# reports. Readers that are not installed are listed as such. This is not a test: it only
# measures.
#
# usage: bench/word6_compare.sh [BUILD_DIR] [MEGABYTES...]
#   RUNS=N (default 3) runs per command.
set -euo pipefail

build="${1:-build}"
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(5)
runs="${RUNS:-3}"
here="$(cd "$(dirname "$0")" && pwd)"
pvxhost="$build/bin/pvxhost"
[ -x "$pvxhost" ] || { echo "no $pvxhost: build first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "no /usr/bin/time: apt-get install -y time" >&2; exit 1; }
command -v gsf >/dev/null || { echo "no gsf: apt-get install -y libgsf-bin" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export TMPDIR="$work"

# measure LABEL COMMAND...: the best wall time of the runs and the largest peak memory.
measure() {
    local label="$1"; shift
    if ! command -v "$1" >/dev/null; then
        printf '  %-10s not installed\n' "$label"
        return
    fi
    local best="" rss=0
    for _ in $(seq "$runs"); do
        /usr/bin/time -f '%e %M' -o "$work/time" "$@" >"$work/out" 2>"$work/err" ||
            { printf '  %-10s failed: %s\n' "$label" "$(head -1 "$work/err")"; return; }
        read -r wall kb <"$work/time"
        if [ -z "$best" ] || awk "BEGIN{exit !($wall < $best)}"; then best="$wall"; fi
        [ "$kb" -gt "$rss" ] && rss="$kb"
    done
    printf '  %-10s %7.2f s  %8d KB\n' "$label" "$best" "$rss"
}

for mb in "${sizes[@]}"; do
    /usr/bin/python3 "$here/../tests/word6/make_doc.py" "$work" "big:$mb"
    printf '%s MB of text (%s bytes of document):\n' "$mb" "$(stat -c %s "$work/big.doc")"
    measure PVX49F "$pvxhost" from PVX49F "$work/big.doc" "$work/big.int"
    measure antiword antiword "$work/big.doc"
    measure wvHtml wvHtml "$work/big.doc" "$work/big.html"
done
