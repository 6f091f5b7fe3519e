#!/usr/bin/env bash
# Speed and memory of the Word 6 filters beside the programs that read and write Word files.
#
# tests/word6/make_doc.py (gsf needed) writes the documents: for each size (kilobytes of text;
# default 100, 500, 1024 and 5120) one with a run change every ~20 characters, a paragraph
# every ~300 and a table every ~2 pages, and a fast-saved one of 1000 pieces. Then, one
# process per conversion:
# - reading: PVX49F (through pvxhost, into the intermediate format) beside antiword and catdoc
#   (plain text only: a lower bound), wvHtml (HTML, the closest in scope) and LibreOffice
#   headless (its import, with the cheapest export, plain text);
# - writing: PVX49T fed with PVX49F's stream of the document beside LibreOffice writing
#   "MS Word 97" from the same content (its own ODT of the document; nothing writes Word 6);
# - the compound-file tools: bench/cfb_compare.sh on a 50 MB stream (cfbwrite and cfbcat
#   beside gsf createole and gsf cat).
# For each it prints the best wall time of the runs and the largest peak resident memory that
# /usr/bin/time -v reports, and for the peers their time as a multiple of the filter's. Last
# the filters' time per megabyte over the sizes (linear growth keeps it flat). Programs that
# are not installed are listed as such. This is not a test: it only measures.
#
# usage: bench/word6_compare.sh [BUILD_DIR] [KILOBYTES...]
#   RUNS=N (default 3) runs per command; LO_RUNS=N (default 1) for LibreOffice;
#   CFB_MB=N (default 50; 0 leaves the compound-file tools out).
set -euo pipefail

build="${1:-build}"
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100 500 1024 5120)
runs="${RUNS:-3}"
lo_runs="${LO_RUNS:-1}"
cfb_mb="${CFB_MB:-50}"
here="$(cd "$(dirname "$0")" && pwd)"
pvxhost="$build/bin/pvxhost"
[ -x "$pvxhost" ] || { echo "no $pvxhost: build first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "no /usr/bin/time: apt-get install -y time" >&2; exit 1; }
command -v gsf >/dev/null || { echo "no gsf: apt-get install -y libgsf-bin" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export TMPDIR="$work"
lo_profile="file://$work/lo-profile"

# measure LABEL N COMMAND...: the best wall time of N runs and the largest peak memory, in
# $best (seconds) and $rss (KB); prints the line.
best="" rss=0
measure() {
    local label="$1" n="$2"; shift 2
    best="" rss=0
    if ! command -v "$1" >/dev/null; then
        printf '  %-22s not installed\n' "$label"
        return
    fi
    for _ in $(seq "$n"); do
        if ! /usr/bin/time -v -o "$work/time" "$@" >"$work/out" 2>"$work/err"; then
            printf '  %-22s failed: %s\n' "$label" "$(grep -v '^\s*$' "$work/err" | head -1)"
            best=""
            return
        fi
        local wall kb
        wall="$(awk -F': ' '/Elapsed \(wall clock\)/ {
            n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }' \
            "$work/time")"
        kb="$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time")"
        if [ -z "$best" ] || awk "BEGIN{exit !($wall < $best)}"; then best="$wall"; fi
        [ "$kb" -gt "$rss" ] && rss="$kb"
    done
    printf '  %-22s %8.2f s  %8d KB' "$label" "$best" "$rss"
}

# against OURS: ends the line with the peer's time as a multiple of ours.
against() {
    [ -n "$best" ] || return 0
    if [ -n "$1" ] && awk "BEGIN{exit !($1 > 0)}"; then
        awk -v p="$best" -v o="$1" 'BEGIN{printf "  %6.1fx ours\n", p / o}'
    else
        echo
    fi
}

# LibreOffice headless in a profile of its own, one process a run.
soffice_run=(soffice -env:UserInstallation="$lo_profile" --headless --norestore)
have_soffice=0
if command -v soffice >/dev/null; then
    have_soffice=1
    # The first start makes the profile: not measured.
    printf 'x' >"$work/warm.txt"
    "${soffice_run[@]}" --convert-to odt --outdir "$work" "$work/warm.txt" >/dev/null 2>&1 || true
fi

declare -A read_time write_time read_rss write_rss
documents=()
for kb in "${sizes[@]}"; do
    /usr/bin/python3 "$here/../tests/word6/make_doc.py" "$work" "dense:$(awk -v k="$kb" 'BEGIN{print k / 1024}')"
    mv "$work/dense.doc" "$work/dense-$kb.doc"
    documents+=("dense-$kb")
done
/usr/bin/python3 "$here/../tests/word6/make_doc.py" "$work" "pieces:1000"
documents+=("pieces")

for name in "${documents[@]}"; do
    doc="$work/$name.doc"
    case "$name" in
        pieces) printf '\nfast-saved, 1000 pieces (%s bytes of document):\n' "$(stat -c %s "$doc")" ;;
        *) printf '\n%s KB of text (%s bytes of document):\n' "${name#dense-}" "$(stat -c %s "$doc")" ;;
    esac
    echo " reading"
    measure PVX49F "$runs" "$pvxhost" from PVX49F "$doc" "$work/$name.int"; echo
    ours="$best"
    read_time[$name]="$best" read_rss[$name]="$rss"
    measure antiword "$runs" antiword "$doc"; against "$ours"
    measure catdoc "$runs" catdoc "$doc"; against "$ours"
    measure wvHtml "$runs" wvHtml "$doc" "$work/$name.html"; against "$ours"
    if [ $have_soffice -eq 1 ]; then
        measure "LibreOffice (to text)" "$lo_runs" "${soffice_run[@]}" --convert-to txt:Text --outdir "$work/lo" "$doc"
        against "$ours"
    fi
    echo " writing"
    # /DT keeps the intermediate file for the next run.
    measure PVX49T "$runs" "$pvxhost" to PVX49T "$work/$name.int" "$work/$name.out.doc" -o /DT; echo
    ours="$best"
    write_time[$name]="$best" write_rss[$name]="$rss"
    if [ $have_soffice -eq 1 ]; then
        # LibreOffice's own form of the same content, written once, not measured.
        "${soffice_run[@]}" --convert-to odt --outdir "$work/odt" "$doc" >/dev/null 2>&1 || true
        if [ -f "$work/odt/$name.odt" ]; then
            measure "LibreOffice (Word 97)" "$lo_runs" "${soffice_run[@]}" --convert-to 'doc:MS Word 97' \
                --outdir "$work/lo" "$work/odt/$name.odt"
            against "$ours"
        else
            printf '  %-22s could not make its ODT\n' "LibreOffice (Word 97)"
        fi
    else
        printf '  %-22s not installed\n' "LibreOffice (Word 97)"
    fi
    rm -f "$work/$name.html" "$work/$name.out.doc" "$work/lo"/* "$work/odt"/* 2>/dev/null || true
done

printf '\nseconds per megabyte of text (flat when the time grows linearly), peak memory:\n'
for kb in "${sizes[@]}"; do
    name="dense-$kb"
    awk -v kb="$kb" -v r="${read_time[$name]:-0}" -v w="${write_time[$name]:-0}" \
        -v rr="${read_rss[$name]:-0}" -v wr="${write_rss[$name]:-0}" \
        'BEGIN{printf "  %6d KB  PVX49F %6.3f s/MB %7d KB   PVX49T %6.3f s/MB %7d KB\n",
               kb, r * 1024 / kb, rr, w * 1024 / kb, wr}'
done

if [ "$cfb_mb" -gt 0 ]; then
    printf '\ncompound-file tools:\n'
    RUNS="$runs" "$here/cfb_compare.sh" "$build" "$cfb_mb"
fi
