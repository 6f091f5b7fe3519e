#!/usr/bin/env bash
# Speed and memory of the Tarnly Pro filters, with pandoc and LibreOffice on an RTF of the same
# text as a ballpark.
#
# Generates Tarnly Pro documents of 1, 10 and 100 MB (or the sizes given): paragraph styles,
# attribute toggles, in-text tags (fonts, tabs, indents, notes, dates) and a table of 200 rows
# every few thousand paragraphs, anchored in the text; and an RTF document of the same text.
# Times one process per conversion: PVX33F (pvxhost from), PVX33T on PVX33F's intermediate
# file (pvxhost to), "pandoc -f rtf -t plain" and LibreOffice's "soffice --headless
# --convert-to txt" on the RTF. For each it prints the best wall time of the runs, MB/s of the
# Tarnly Pro document's size, and the peak resident memory /usr/bin/time -v reports. Tools
# that are not installed are listed as such. This is not a test: it only measures.
#
# usage: bench/tarnly_compare.sh [BUILD_DIR] [MEGABYTES...]
#   RUNS=N (default 3) runs per conversion, SOFFICE_RUNS=N (default 1) for LibreOffice,
#   PEERS_UP_TO=N (default 10) the largest size pandoc and LibreOffice are given,
#   KEEP=1 keeps the generated documents and outputs (their directory is printed).
set -euo pipefail

build="${1:-build}"
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1 10 100)
runs="${RUNS:-3}"
soffice_runs="${SOFFICE_RUNS:-1}"
peers_up_to="${PEERS_UP_TO:-10}"
pvxhost="$build/bin/pvxhost"
[ -x "$pvxhost" ] || { echo "no $pvxhost: build first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "no /usr/bin/time: apt-get install -y time" >&2; exit 1; }

work="$(mktemp -d)"
if [ "${KEEP:-0}" = 1 ]; then echo "work directory: $work"; else trap 'rm -rf "$work"' EXIT; fi

generate() {  # tny-path rtf-path megabytes
    python3 - "$1" "$2" "$3" <<'PY'
import random, sys
tny_path, rtf_path, megabytes = sys.argv[1], sys.argv[2], float(sys.argv[3])
random.seed(7)
words = ("the quick brown fox jumps over lazy dog conversion filter intermediate format "
         "paragraph character attribute colour table frame layout tab stop").split()

def L(level, text):
    return "\t" * level + str(text) + "\r\n"

def style(name, size, attributes, alignment):
    out = L(0, "[tag]") + L(1, name) + L(1, 0) + L(1, "[fnt]")
    out += "".join(L(2, v) for v in ("Tms Rmn", size, 0, attributes))
    out += L(1, "[algn]") + "".join(L(2, v) for v in (alignment, 1, 0, 0, 0))
    out += L(1, "[spc]") + "".join(L(2, v) for v in (33, 0, 1, 0, 120, 1, 100))
    out += L(1, "[brk]") + L(2, 4) + L(1, "[line]") + "".join(L(2, v) for v in [8] + [0] * 9)
    out += L(1, "[spec]") + L(2, 0) + L(2, 0) + L(2, "") + "".join(L(2, 0) for _ in range(7))
    out += L(1, "[nfmt]") + "".join(L(2, v) for v in (280, 1, 2, ".", ",", "$"))
    out += L(1, name) + L(1, 0) + L(1, 0)
    return out

def table(anchor, rows=200, columns=3):
    out = L(0, "[frm]") + "".join(L(2, v) for v in (1, 0x80004, 1440, 1440, 0, 0, 0, 0, 0, 0,
                                                    0, 0, 0, anchor))
    out += L(1, "[frmlay]") + L(2, 2880) + L(2, 4320 * 2) + L(1, "[tbl]")
    out += L(2, "%d %d 0 0 2880 144" % (rows, columns)) + L(1, "[data]")
    cells = []
    for r in range(rows):
        for c in range(columns):
            out += L(2, "%d %d 0 1 1 0 %d 1 0 0 0 0" % (r, c, 0x1111 if r == 0 else 0))
            text = phrase(1, 4)
            cells.append(text)
            out += text + ">\r\n"
    return out + L(1, "[e]") + L(1, "[tble]"), cells

def phrase(low, high):
    return " ".join(random.choice(words) for _ in range(random.randint(low, high)))

toggles = ["<+!>%s<-!>", "<+\">%s<-\">", "<+#>%s<-#>", "%s", "%s", "<:f200, Arial,255,0,0>%s<:f>",
           "%s<:Db>", "<:I360,0,720,0>%s", "%s\t", "<+&>%s<-&>", "%s<:F\r\nA note.\r\n>"]
target = int(megabytes * 1024 * 1024)
head = "[ver]\r\n\t4\r\n" + style("Body Text", 240, 0, 1) + style("Title", 320, 1, 4) + \
       style("Table Text", 200, 0, 1)
frames = []
body = []
rtf = ["{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}{\\f1 Arial;}}\n"]
size = len(head)
count = 0
while size < target:
    count += 1
    if count % 4000 == 1:
        section, cells = table(len(frames))
        frames.append(section)
        size += len(section)
        body.append("A table<:t%d>\r\n\r\n" % (len(frames) - 1))
        for r in range(200):
            rtf.append("\\trowd" + "".join("\\cellx%d" % (2880 * (c + 1)) for c in range(3)) +
                       "\\pard\\intbl " + "".join("%s\\cell " % cells[r * 3 + c] for c in range(3)) +
                       "\\row\n")
        rtf.append("\\pard\n")
        continue
    if count % 50 == 0:
        text = phrase(2, 5)
        chunk = "@Title@" + text + "\r\n\r\n"
        rtf.append("{\\b\\fs32 %s}\\par\n" % text)
    else:
        parts, plain = [], []
        for _ in range(random.randint(8, 30)):
            p = phrase(1, 6) + " "
            parts.append(random.choice(toggles) % p)
            plain.append(p)
        chunk = "".join(parts) + "\r\n\r\n"
        rtf.append("".join(plain) + "\\par\n")
    body.append(chunk)
    size += len(chunk)
with open(tny_path, "w", newline="") as out:
    out.write(head + "".join(frames) + "[edoc]\r\n" + "".join(body) + ">")
with open(rtf_path, "w") as out:
    out.write("".join(rtf) + "}\n")
PY
}

# Runs the command under /usr/bin/time -v; prints "seconds kilobytes", or "failed".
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

# A writer run deletes the intermediate file it read: each run gets a fresh copy of this one.
fresh_intermediate=""

best_of() {  # runs command...: "seconds kilobytes" of the best run, or "failed"
    local n="$1" best="" peak=0 result
    shift
    for ((i = 0; i < n; ++i)); do
        [ -n "$fresh_intermediate" ] && cp "$fresh_intermediate" "$work/in.int"
        result=$(measure "$@")
        [ "$result" = failed ] && { echo failed; return; }
        read -r t kb <<<"$result"
        if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
        [ "$kb" -gt "$peak" ] && peak=$kb
    done
    echo "$best $peak"
}

report() {  # label megabytes result
    if [ "$3" = failed ] || [ "$3" = missing ]; then
        printf "  %-34s %s\n" "$1" "$3"
        return
    fi
    read -r t kb <<<"$3"
    awk -v l="$1" -v t="$t" -v kb="$kb" -v mb="$2" \
        'BEGIN { printf "  %-34s %8.3f s %8.1f MB/s %8.1f MB peak\n", l, t, mb / t, kb / 1024 }'
}

for mb in "${sizes[@]}"; do
    tny="$work/doc$mb.tny"
    rtf="$work/doc$mb.rtf"
    generate "$tny" "$rtf" "$mb"
    real_mb=$(awk -v b="$(stat -c %s "$tny")" 'BEGIN { printf "%.2f", b / 1048576 }')
    echo "$real_mb MB Tarnly Pro document ($(stat -c %s "$rtf") bytes of RTF):"
    report "PVX33F (read)" "$real_mb" "$(best_of "$runs" "$pvxhost" from PVX33F "$tny" "$work/doc.int")"
    fresh_intermediate="$work/doc.int"
    report "PVX33T (write its stream)" "$real_mb" \
        "$(best_of "$runs" "$pvxhost" to PVX33T "$work/in.int" "$work/back.tny")"
    fresh_intermediate=""
    if [ "${mb%.*}" -gt "$peers_up_to" ]; then
        echo "  (pandoc and LibreOffice skipped above $peers_up_to MB)"
        continue
    fi
    if command -v pandoc >/dev/null; then
        report "pandoc -f rtf -t plain" "$real_mb" \
            "$(best_of "$runs" pandoc -f rtf -t plain -o "$work/pandoc.txt" "$rtf")"
    else
        report "pandoc" "$real_mb" missing
    fi
    if command -v soffice >/dev/null; then
        report "soffice --convert-to txt" "$real_mb" \
            "$(best_of "$soffice_runs" soffice --headless "-env:UserInstallation=file://$work/lo" \
                --convert-to txt --outdir "$work/lo-out" "$rtf")"
    else
        report "soffice" "$real_mb" missing
    fi
done
