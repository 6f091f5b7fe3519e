#!/usr/bin/env bash
# Speed and memory of the RTF filters beside the programs that do the nearest jobs.
#
# Generates RTF documents of 1 MB and 10 MB (or the sizes given) as word processors write
# them, and times one process per conversion: PVX19F alone (pvxhost from), the round trip
# (PVX19F, then PVX19T on its intermediate file), "unrtf --text" and "--html",
# "pandoc -f rtf -t plain" and "-t native", and LibreOffice's "soffice --headless
# --convert-to txt" and "odt". For each it prints the best wall time of the runs, the ratio
# to PVX19F and the peak resident memory that /usr/bin/time -v reports. Tools that are not
# installed are listed as such. This is not a test: it only measures.
#
# usage: bench/rtf_compare.sh [BUILD_DIR] [MEGABYTES...]
#   RUNS=N (default 3) runs per conversion, SOFFICE_RUNS=N (default 1) for LibreOffice,
#   KEEP=1 keeps the generated documents and outputs (their directory is printed).
set -euo pipefail

build="${1:-build}"
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1 10)
runs="${RUNS:-3}"
soffice_runs="${SOFFICE_RUNS:-1}"
pvxhost="$build/bin/pvxhost"
[ -x "$pvxhost" ] || { echo "no $pvxhost: build first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "no /usr/bin/time: apt-get install -y time" >&2; exit 1; }

work="$(mktemp -d)"
if [ "${KEEP:-0}" = 1 ]; then echo "work directory: $work"; else trap 'rm -rf "$work"' EXIT; fi

# Word-processor RTF: font and colour tables, a style sheet, styled paragraphs with indents,
# tabs and alignment, character runs, escaped and Unicode characters, and a table every few
# dozen paragraphs, as documents mix them.
generate() {  # path megabytes
    python3 - "$1" "$2" <<'PY'
import random, sys
path, megabytes = sys.argv[1], float(sys.argv[2])
random.seed(7)
words = ("the quick brown fox jumps over lazy dog conversion filter intermediate format "
         "paragraph character attribute colour table group state tab stop").split()
head = ("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}"
        "{\\f1\\fswiss\\fcharset0 Arial;}{\\f2\\fmodern\\fcharset0 Courier New;}}"
        "{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
        "{\\stylesheet{\\s0\\snext0 Normal;}{\\s1\\b\\fs32\\sb240\\sa120\\snext0 Heading 1;}}"
        "{\\info{\\title Generated}{\\author rtf_compare}}"
        "\\paperw12240\\paperh15840\\margl1800\\margr1800\\widowctrl\n")
runs = ["{\\b %s}", "{\\i %s}", "{\\ul %s}", "{\\cf2 %s}", "{\\f1\\fs20 %s}", "%s", "%s",
        "caf\\'e9 %s", "\\u8220\\'93%s\\u8221\\'94", "{\\scaps %s}", "%s\\tab ",
        "na\\'efve \\u8211\\'96 %s", "{\\f2 %s}"]
paras = ["\\pard\\plain\\li720\\fi-360\\tx1440\\tx2880 ", "\\pard\\plain\\qc ",
         "\\pard\\plain\\qj\\sa120 ", "\\pard\\plain\\sl360 ", "\\pard\\plain "]

def phrase(low, high):
    return " ".join(random.choice(words) for _ in range(random.randint(low, high)))

def table():
    rows = []
    for _ in range(random.randint(2, 5)):
        row = ["\\trowd\\trgaph108\\trleft-108"]
        row += ["\\clbrdrt\\brdrs\\clbrdrb\\brdrs\\cellx%d" % (2000 * (c + 1)) for c in range(3)]
        row.append("\\pard\\intbl ")
        row += ["%s\\cell " % phrase(1, 4) for _ in range(3)]
        row.append("\\row\n")
        rows.append("".join(row))
    return "".join(rows) + "\\pard\\plain\n"

target = int(megabytes * 1024 * 1024)
with open(path, "w") as out:
    out.write(head)
    size = len(head)
    count = 0
    while size < target:
        count += 1
        if count % 40 == 0:
            chunk = table()
        elif count % 25 == 0:
            chunk = "\\pard\\plain\\s1 %s\\par\n" % phrase(2, 5)
        else:
            parts = [random.choice(paras)]
            for _ in range(random.randint(8, 30)):
                parts.append(random.choice(runs) % (phrase(1, 6) + " "))
            parts.append("\\par\n")
            chunk = "".join(parts)
        out.write(chunk)
        size += len(chunk)
    out.write("}\n")
PY
}

# Runs the command under /usr/bin/time -v; prints "seconds kilobytes" of that run (the wall
# time taken here, finer than time's own), or "failed" when the command did not succeed.
measure() {
    local report="$work/time.txt" start end
    start=$(date +%s%N)
    if ! /usr/bin/time -v -o "$report" "$@" >/dev/null 2>"$work/stderr.txt"; then
        echo failed
        return
    fi
    end=$(date +%s%N)
    awk -F': ' -v ns=$((end - start)) '
        /Maximum resident set size/ { kb = $2 }
        END { printf "%.3f %d\n", ns / 1e9, kb }' "$report"
}

# Best time and highest peak memory of N runs of a command: "seconds kilobytes" or "failed".
best_of() {
    local n="$1" best="" peak=0 result
    shift
    for ((i = 0; i < n; ++i)); do
        result=$(measure "$@")
        [ "$result" = failed ] && { echo failed; return; }
        read -r t kb <<<"$result"
        if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
        [ "$kb" -gt "$peak" ] && peak=$kb
    done
    echo "$best $peak"
}

# The round trip as two processes, one after the other: summed times, the larger peak.
round_trip() {  # rtf intermediate target
    local from to
    from=$(measure "$pvxhost" from PVX19F "$1" "$2")
    [ "$from" = failed ] && { echo failed; return; }
    to=$(measure "$pvxhost" to PVX19T "$2" "$3")
    [ "$to" = failed ] && { echo failed; return; }
    echo "$from $to" | awk '{ printf "%.3f %d\n", $1 + $3, ($2 > $4 ? $2 : $4) }'
}

best_round_trip() {
    local best="" peak=0 result
    for ((i = 0; i < runs; ++i)); do
        result=$(round_trip "$@")
        [ "$result" = failed ] && { echo failed; return; }
        read -r t kb <<<"$result"
        if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
        [ "$kb" -gt "$peak" ] && peak=$kb
    done
    echo "$best $peak"
}

ours=""
line() {  # label result
    local label="$1" result="$2"
    if [ "$result" = failed ]; then
        printf '  %-34s %s\n' "$label" "failed (see $work/stderr.txt)"
        return
    fi
    read -r t kb <<<"$result"
    [ -z "$ours" ] && ours=$t
    awk -v l="$label" -v t="$t" -v kb="$kb" -v o="$ours" \
        'BEGIN { printf "  %-34s %8.3f s  %7.1f x  %8.1f MB\n", l, t, (o > 0 ? t / o : 0),
                 kb / 1024 }'
}

# LibreOffice with a profile of its own, so that no running instance takes the job over.
soffice_cmd=(soffice "-env:UserInstallation=file://$work/soffice-profile" --headless)
if command -v soffice >/dev/null; then
    # It builds its profile on first start; that is not part of any conversion.
    printf '{\\rtf1 warm up\\par}' >"$work/warm.rtf"
    "${soffice_cmd[@]}" --convert-to txt --outdir "$work/soffice" "$work/warm.rtf" \
        >/dev/null 2>&1 || true
fi

for mb in "${sizes[@]}"; do
    doc="$work/doc-$mb.rtf"
    generate "$doc" "$mb"
    printf '\n%s MB document: %s bytes (best of %s runs; ratio to PVX19F; peak RSS)\n' \
        "$mb" "$(stat -c %s "$doc")" "$runs"
    ours=""
    line "PVX19F (pvxhost from)" "$(best_of "$runs" "$pvxhost" from PVX19F "$doc" "$work/doc.int")"
    line "PVX19F + PVX19T (round trip)" "$(best_round_trip "$doc" "$work/rt.int" "$work/rt.rtf")"
    if command -v unrtf >/dev/null; then
        line "unrtf --text" "$(best_of "$runs" unrtf --text "$doc")"
        line "unrtf --html" "$(best_of "$runs" unrtf --html "$doc")"
    else
        printf '  %-34s not installed\n' unrtf
    fi
    if command -v pandoc >/dev/null; then
        line "pandoc -f rtf -t plain" \
            "$(best_of "$runs" pandoc -f rtf -t plain "$doc" -o "$work/doc.txt")"
        line "pandoc -f rtf -t native" \
            "$(best_of "$runs" pandoc -f rtf -t native "$doc" -o "$work/doc.native")"
    else
        printf '  %-34s not installed\n' pandoc
    fi
    if command -v soffice >/dev/null; then
        for format in txt odt; do
            line "soffice --convert-to $format" "$(best_of "$soffice_runs" "${soffice_cmd[@]}" \
                --convert-to "$format" --outdir "$work/soffice" "$doc")"
        done
    else
        printf '  %-34s not installed\n' soffice
    fi
done
