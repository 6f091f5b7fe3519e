#!/usr/bin/env bash
# Speed and memory of the Excel reader (PVX21F through pvxhost) beside gnumeric's ssconvert,
# catdoc's xls2csv, LibreOffice and python3-xlrd on the same workbooks.
#
# For each size (rows; default 1024 4096 16384) a CSV of that many rows of 20 mixed columns
# (integers, decimals, texts, dates, percentages) becomes a BIFF5 workbook through ssconvert,
# and each reader converts it in one process: PVX21F as tabbed text (mode 0), as a table
# (mode 2, "/Vc") and as the binary sheet structure (mode 4, "/V4v"); ssconvert and
# LibreOffice to CSV; xls2csv to CSV; xlrd reading every cell. For each it prints the best
# wall time of the runs and the peak resident memory that /usr/bin/time -v reports, and the
# ratio of each to PVX21F's mode 0. Readers that are not installed are listed as such. This
# is not a test: it only measures.
#
# usage: bench/excel_compare.sh [BUILD_DIR] [ROWS...]
#   RUNS=N (default 3) runs per command.
set -euo pipefail

build="${1:-build}"
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1024 4096 16384)
runs="${RUNS:-3}"
pvxhost="$build/bin/pvxhost"
[ -x "$pvxhost" ] || { echo "no $pvxhost: build first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "no /usr/bin/time: apt-get install -y time" >&2; exit 1; }
command -v ssconvert >/dev/null || { echo "no ssconvert: apt-get install -y gnumeric" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export TMPDIR="$work"

base=""
# measure LABEL COMMAND...: the best wall time of the runs and the largest peak memory.
measure() {
    local label="$1"; shift
    if ! command -v "$1" >/dev/null; then
        printf '  %-14s not installed\n' "$label"
        return
    fi
    local best="" rss=0
    for _ in $(seq "$runs"); do
        /usr/bin/time -f '%e %M' -o "$work/time" "$@" >"$work/out" 2>"$work/err" ||
            { printf '  %-14s failed: %s\n' "$label" "$(head -1 "$work/err")"; return; }
        read -r wall kb <"$work/time"
        if [ -z "$best" ] || awk "BEGIN{exit !($wall < $best)}"; then best="$wall"; fi
        [ "$kb" -gt "$rss" ] && rss="$kb"
    done
    [ -n "$base" ] || base="$best"
    printf '  %-14s %7.2f s  %8d KB  %6.1fx\n' "$label" "$best" "$rss" \
        "$(awk "BEGIN{b=$base; if (b < 0.005) b = 0.005; print $best / b}")"
}

cat >"$work/xlrd_dump.py" <<'PY'
import sys
import xlrd
book = xlrd.open_workbook(sys.argv[1])
for sheet in book.sheets():
    for r in range(sheet.nrows):
        print("\t".join(str(c.value) for c in sheet.row(r)))
PY

for rows in "${sizes[@]}"; do
    /usr/bin/python3 - "$work/book.csv" "$rows" <<'PY'
import sys
out, rows = sys.argv[1], int(sys.argv[2])
with open(out, "w") as f:
    f.write(",".join("col%d" % c for c in range(20)) + "\n")
    for r in range(rows):
        cells = []
        for c in range(20):
            kind = c % 5
            if kind == 0: cells.append(str(r * 20 + c))
            elif kind == 1: cells.append("%.3f" % (r * 1.25 + c / 7))
            elif kind == 2: cells.append("item %d-%d" % (r, c))
            elif kind == 3: cells.append("2024-%02d-%02d" % (1 + r % 12, 1 + c % 28))
            else: cells.append("%d%%" % (r % 100))
        f.write(",".join(cells) + "\n")
PY
    ssconvert -T Gnumeric_Excel:excel_biff7 "$work/book.csv" "$work/book.xls" >/dev/null 2>&1
    printf '%s rows x 20 columns (%s bytes of workbook):\n' "$rows" "$(stat -c %s "$work/book.xls")"
    base=""
    measure "PVX21F mode 0" "$pvxhost" from PVX21F "$work/book.xls" "$work/book.int"
    measure "PVX21F mode 2" "$pvxhost" from PVX21F "$work/book.xls" "$work/book.int" -o /Vc
    measure "PVX21F mode 4" "$pvxhost" from PVX21F "$work/book.xls" "$work/book.kvt" -o /V4v
    measure xls2csv xls2csv "$work/book.xls"
    measure ssconvert ssconvert "$work/book.xls" "$work/out.csv"
    measure xlrd /usr/bin/python3 "$work/xlrd_dump.py" "$work/book.xls"
    measure soffice soffice "-env:UserInstallation=file://$work/profile" --headless \
        --convert-to csv --outdir "$work/lo" "$work/book.xls"
done
