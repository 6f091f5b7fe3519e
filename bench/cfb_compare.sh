#!/usr/bin/env bash
# Speed and memory of the compound-file tools beside gsf (libgsf-bin) and python3-olefile.
#
# For each size (megabytes; default 50 and 100) it writes a compound file holding one stream
# of that many bytes with cfbwrite and with "gsf createole", then reads the stream back with
# cfbcat, "gsf cat" and olefile's openstream().read(). For each it prints the best wall time
# of the runs and the peak resident memory that /usr/bin/time -v reports. Tools that are not
# installed are listed as such. This is not a test: it only measures.
#
# usage: bench/cfb_compare.sh [BUILD_DIR] [MEGABYTES...]
#   RUNS=N (default 3) runs per command.
set -euo pipefail

build="${1:-build}"
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(50 100)
runs="${RUNS:-3}"
cfbcat="$build/bin/cfbcat"
cfbwrite="$build/bin/cfbwrite"
[ -x "$cfbcat" ] && [ -x "$cfbwrite" ] || { echo "no $cfbcat or $cfbwrite: build first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "no /usr/bin/time: apt-get install -y time" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export TMPDIR="$work"

# measure LABEL COMMAND...: the best wall time of the runs and the largest peak memory.
measure() {
    local label="$1"; shift
    if ! command -v "$1" >/dev/null; then
        printf '  %-26s not installed\n' "$label"
        return
    fi
    local best="" rss=0
    for _ in $(seq "$runs"); do
        /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>"$work/err" ||
            { printf '  %-26s failed: %s\n' "$label" "$(head -1 "$work/err")"; return; }
        read -r wall kb <"$work/time"
        if [ -z "$best" ] || awk "BEGIN{exit !($wall < $best)}"; then best="$wall"; fi
        [ "$kb" -gt "$rss" ] && rss="$kb"
    done
    printf '  %-26s %7.2f s  %8d KB\n' "$label" "$best" "$rss"
}

olefile_read() {  # FILE STREAM
    /usr/bin/python3 -c 'import olefile,sys; sys.stdout.buffer.write(olefile.OleFileIO(sys.argv[1]).openstream(sys.argv[2]).read())' "$1" "$2"
}
export -f olefile_read

for mb in "${sizes[@]}"; do
    echo "$mb MB stream:"
    mkdir -p "$work/tree"
    head -c "$((mb * 1048576))" /dev/urandom >"$work/tree/WordDocument"
    measure "cfbwrite" "$cfbwrite" "$work/ours.doc" WordDocument "$work/tree/WordDocument"
    if command -v gsf >/dev/null; then
        (cd "$work/tree" && measure "gsf createole" gsf createole "$work/gsf.doc" WordDocument)
    else
        printf '  %-26s not installed\n' "gsf createole"
    fi
    for file in ours gsf; do
        [ -f "$work/$file.doc" ] || continue
        measure "cfbcat ($file file)" "$cfbcat" "$work/$file.doc" WordDocument
        measure "gsf cat ($file file)" gsf cat "$work/$file.doc" WordDocument
        if /usr/bin/python3 -c 'import olefile' 2>/dev/null; then
            measure "olefile ($file file)" bash -c 'olefile_read "$0" WordDocument' "$work/$file.doc"
        else
            printf '  %-26s not installed\n' "olefile ($file file)"
        fi
    done
    rm -rf "$work/tree" "$work"/*.doc
done
