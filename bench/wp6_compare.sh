#!/usr/bin/env bash
# Speed and memory of the WordPerfect 6 reader (PVX48F) beside libwpd's wpd2text and wpd2html
# and LibreOffice, and of the WordPerfect 6 writer (PVX48T) beside the RTF writer (PVX19T) on
# the same intermediate streams.
#
# For each size (megabytes of document; default 1 and 10) a generated RTF document of
# paragraphs with bold and italic runs, accented letters, footnotes every 25 paragraphs and a
# three-by-three table every 50 goes through PVX19F and PVX48T into a WordPerfect 6.1
# document of about that size (no Debian program writes WordPerfect). Then, one process per
# conversion: PVX48F reads it into the intermediate format, wpd2text and wpd2html read it,
# LibreOffice converts it to text; PVX48T writes PVX48F's stream back to WordPerfect and
# PVX19T writes the same stream as RTF. TOPOPREC.WPD of ../shared/corpus (read in place) is
# read by the same readers when present. For each program it prints the best wall time of
# the runs and the peak resident memory that /usr/bin/time -v reports, the ratio of PVX48F's
# time to wpd2text's and of PVX48T's to PVX19T's, the temporary files of PVX48T's queues
# (opens and bytes written, from strace) and whether libwpd reads the same text from the
# document and from PVX48T's rewrite of it. This is not a test: it only measures.
#
# usage: bench/wp6_compare.sh [BUILD_DIR] [MEGABYTES...]
#   RUNS=N (default 3) runs per command; LIBREOFFICE=0 leaves LibreOffice out.
set -euo pipefail

build="${1:-build}"
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1 10)
runs="${RUNS:-3}"
here="$(cd "$(dirname "$0")" && pwd)"
pvxhost="$build/bin/pvxhost"
[ -x "$pvxhost" ] || { echo "no $pvxhost: build first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "no /usr/bin/time: apt-get install -y time" >&2; exit 1; }
corpus="${VORLIN_CORPUS_DIR:-$here/../../shared/corpus}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export TMPDIR="$work"

declare -A seconds
# measure KEY LABEL COMMAND...: the best wall time of the runs and the largest peak memory;
# the time is kept under KEY for the ratios. A writer's run removes the stream it reads: with
# STREAM set, that file is copied from $work/stream.int before every run. Exit statuses 5 and
# 12 are warnings, the conversion complete.
measure() {
    local key="$1" label="$2"; shift 2
    if ! command -v "$1" >/dev/null; then
        printf '  %-12s not installed\n' "$label"
        return
    fi
    local best="" rss=0 status
    for _ in $(seq "$runs"); do
        [ -z "${STREAM:-}" ] || cp "$work/stream.int" "$STREAM"
        status=0
        /usr/bin/time -v -o "$work/time" "$@" >"$work/out" 2>"$work/err" || status=$?
        if [ "$status" -ne 0 ] && [ "$status" -ne 5 ] && [ "$status" -ne 12 ]; then
            printf '  %-12s failed (%s): %s\n' "$label" "$status" "$(head -1 "$work/err")"
            return
        fi
        local wall kb
        wall="$(awk -F': ' '/Elapsed \(wall clock\)/ {
            n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }' \
            "$work/time")"
        kb="$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time")"
        if [ -z "$best" ] || awk "BEGIN{exit !($wall < $best)}"; then best="$wall"; fi
        [ "$kb" -gt "$rss" ] && rss="$kb"
    done
    seconds[$key]="$best"
    printf '  %-12s %7.2f s  %8d KB\n' "$label" "$best" "$rss"
}

ratio() {  # ratio LABEL KEY KEY
    if [ -n "${seconds[$2]:-}" ] && [ -n "${seconds[$3]:-}" ]; then
        awk -v l="$1" -v a="${seconds[$2]}" -v b="${seconds[$3]}" \
            'BEGIN { printf "  %s %.3f\n", l, (b > 0 ? a / b : 0) }'
    fi
}

# LibreOffice converting a document to text, with a profile of its own (a program of its own
# for /usr/bin/time).
cat >"$work/lo-to-text" <<SH
#!/bin/sh
exec soffice -env:UserInstallation="file://$work/lo-profile" --headless --convert-to txt:Text \
    --outdir "$work/lo" "\$1"
SH
chmod +x "$work/lo-to-text"

readers() {  # readers DOCUMENT
    local doc="$1"
    seconds=()
    measure pvx48f PVX48F "$pvxhost" from PVX48F "$doc" "$work/doc.int"
    measure wpd2text wpd2text wpd2text "$doc"
    measure wpd2html wpd2html wpd2html "$doc"
    if [ "${LIBREOFFICE:-1}" != 0 ] && command -v soffice >/dev/null; then
        measure lo LibreOffice "$work/lo-to-text" "$doc"
    fi
    ratio "PVX48F / wpd2text:" pvx48f wpd2text
    ratio "PVX48F / wpd2html:" pvx48f wpd2html
    ratio "PVX48F / LibreOffice:" pvx48f lo
}

# The temporary files PVX48T writes while it converts (its queues' spill files): every file
# it creates exclusively, with its opens (the first and every reopening) and the bytes
# written into it.
writer_temporaries() {  # writer_temporaries STREAM TARGET
    command -v strace >/dev/null || { echo "  (no strace: temporary files not counted)"; return; }
    cp "$work/stream.int" "$1"
    strace -f -qq -e trace=openat,write,close -o "$work/strace" \
        "$pvxhost" to PVX48T "$1" "$2" >/dev/null 2>&1 || true
    awk '
        /openat\(/ && !/= -1/ {
            match($0, /"[^"]*"/); name = substr($0, RSTART + 1, RLENGTH - 2)
            if ($0 ~ /O_EXCL/) made[name] = 1
            if (name in made) { open[$1 " " $NF] = name; opens[name]++ }
        }
        /^[0-9]+ +write\(/ {
            split($2, a, "("); split(a[2], b, ","); key = $1 " " b[1]
            if (key in open) bytes[open[key]] += $NF
        }
        /^[0-9]+ +close\(/ {
            split($2, a, "("); split(a[2], b, ")"); delete open[$1 " " b[1]]
        }
        END {
            n = 0; total = 0; count = 0
            for (f in opens) { n++; total += bytes[f]; count += opens[f] }
            printf "  PVX48T temporary files: %d files, %d opens, %d bytes written\n", n, count, total
        }' "$work/strace"
    cp "$work/stream.int" "$1"
    strace -f -qq -c -o "$work/strace-c" "$pvxhost" to PVX48T "$1" "$2" >/dev/null 2>&1 || true
    awk '$NF ~ /^(openat|read|write|lseek)$/ { printf "    %-8s %s calls\n", $NF, $4 }' \
        "$work/strace-c"
}

for mb in "${sizes[@]}"; do
    python3 - "$work/gen.rtf" "$mb" <<'PY'
import sys
path, mb = sys.argv[1], float(sys.argv[2])
target = int(mb * 1024 * 1024)
out = [r"{\rtf1\ansi\deff0{\fonttbl{\f0 Times New Roman;}}" "\n"]
size = 0
n = 0
while size < target:
    n += 1
    p = (r"\pard\plain Paragraph %d with {\b bold words} and {\i italic words}, accented "
         r"letters \'e9t\'e9, na\'efve, \'fcber, Stra\'dfe and \'c5ngstr\'f6m, then plain text "
         r"to fill the line as a letter or a report would." % n)
    if n % 25 == 0:
        p += r"{\super\chftn}{\footnote\pard\plain{\super\chftn} Note %d: a footnote.}" % n
    p += r"\par" "\n"
    if n % 50 == 0:
        p += r"\trowd\cellx2000\cellx4000\cellx6000"
        for r in range(3):
            p += "".join(r"\pard\intbl cell %d.%d\cell " % (r, c) for c in range(3))
            p += r"\row" "\n"
            if r < 2:
                p += r"\trowd\cellx2000\cellx4000\cellx6000"
        p += r"\pard" "\n"
    out.append(p)
    size += len(p)
out.append("}\n")
open(path, "w").write("".join(out))
PY
    "$pvxhost" from PVX19F "$work/gen.rtf" "$work/gen.int" >/dev/null || true
    "$pvxhost" to PVX48T "$work/gen.int" "$work/gen.wpd" >/dev/null || true
    printf '%s MB generated document (%s bytes of WordPerfect 6.1):\n' "$mb" \
        "$(stat -c %s "$work/gen.wpd")"
    readers "$work/gen.wpd"
    # The writer on the stream PVX48F made of the document.
    "$pvxhost" from PVX48F "$work/gen.wpd" "$work/stream.int" >/dev/null || true
    printf ' the stream read from it (%s bytes) written back:\n' "$(stat -c %s "$work/stream.int")"
    STREAM="$work/doc.int" measure pvx48t PVX48T "$pvxhost" to PVX48T "$work/doc.int" "$work/back.wpd"
    STREAM="$work/doc.int" measure pvx19t PVX19T "$pvxhost" to PVX19T "$work/doc.int" "$work/back.rtf"
    ratio "PVX48T / PVX19T:" pvx48t pvx19t
    writer_temporaries "$work/doc.int" "$work/back.wpd"
    if command -v wpd2text >/dev/null; then
        wpd2text "$work/gen.wpd" >"$work/a.txt" 2>/dev/null || true
        wpd2text "$work/back.wpd" >"$work/b.txt" 2>/dev/null || true
        if cmp -s "$work/a.txt" "$work/b.txt"; then
            printf '  wpd2text reads the same text from both (%s lines)\n' "$(wc -l <"$work/a.txt")"
        else
            printf '  wpd2text reads different text: %s of %s lines differ\n' \
                "$(diff "$work/a.txt" "$work/b.txt" | grep -c '^<' || true)" "$(wc -l <"$work/a.txt")"
        fi
    fi
done

topo="$corpus/opf-format-corpus/TOPOPREC.WPD"
if [ -f "$topo" ]; then
    printf 'TOPOPREC.WPD (%s bytes):\n' "$(stat -c %s "$topo")"
    readers "$topo"
else
    echo "TOPOPREC.WPD: not found under $corpus"
fi
