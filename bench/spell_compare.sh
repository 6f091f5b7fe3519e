#!/usr/bin/env bash
# Times vlspell-check -l against hunspell -d en_US -l and aspell -l en list on the same tokens:
# words drawn from hunspell's en_US (expanded with unmunch) with Zipf weights, 5% of them with a
# single-letter edit, twelve to a line. Our dictionary is the same expanded word list compiled
# by vlspell-mkdict. Each checker runs once, as one process; the table gives the seconds, the
# peak resident memory, the tokens flagged and the time as a share of hunspell's.
#
# usage: bench/spell_compare.sh [BUILD_DIR] [TOKENS]   (defaults: build, 1000000)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${1:-$here/../build}"
tokens="${2:-1000000}"
for tool in unmunch hunspell aspell python3 /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "spell_compare: $tool is missing" >&2; exit 1; }
done
[ -x "$build/bin/vlspell-check" ] || { echo "spell_compare: no $build/bin/vlspell-check" >&2; exit 1; }

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
unmunch /usr/share/hunspell/en_US.dic /usr/share/hunspell/en_US.aff 2>/dev/null | sort -u \
    > "$scratch/words"
"$build/bin/vlspell-mkdict" --engine 16 --code en -o "$scratch/corvaneen1.dic" "$scratch/words" \
    >/dev/null

python3 - "$scratch/words" "$tokens" > "$scratch/tokens" <<'EOF'
import bisect, random, sys
rng = random.Random(35)
words = [w.rstrip("\n") for w in open(sys.argv[1], encoding="utf-8") if w.strip()]
rng.shuffle(words)
weights, total = [], 0.0
for rank in range(len(words)):
    total += 1.0 / (rank + 1)
    weights.append(total)
letters = "abcdefghijklmnopqrstuvwxyz"
def misspell(w):
    i = rng.randrange(len(w) + 1)
    kind = rng.randrange(3)
    if kind == 0 and len(w) > 1 and i < len(w):
        return w[:i] + w[i + 1:]
    if kind == 1 or i == len(w):
        return w[:i] + rng.choice(letters) + w[i:]
    return w[:i] + rng.choice(letters) + w[i + 1:]
line = []
for _ in range(int(sys.argv[2])):
    w = words[bisect.bisect_left(weights, rng.random() * total)]
    line.append(misspell(w) if rng.random() < 0.05 else w)
    if len(line) == 12:
        print(" ".join(line))
        line = []
if line:
    print(" ".join(line))
EOF

run() {  # run NAME COMMAND...
    local name="$1"; shift
    /usr/bin/time -f "%e %M" -o "$scratch/time" "$@" < "$scratch/tokens" > "$scratch/flagged"
    read -r seconds kilobytes < "$scratch/time"
    echo "$name $seconds $kilobytes $(wc -l < "$scratch/flagged")" >> "$scratch/results"
}
run vlspell-check "$build/bin/vlspell-check" --dir "$scratch" --lang 1 -l
run hunspell hunspell -d en_US -l
run aspell aspell -l en list

echo "$(wc -w < "$scratch/tokens") tokens, $(wc -l < "$scratch/words") words"
awk '$1 == "hunspell" { base = $2 } { line[NR] = $0 }
     END {
         printf "%-14s %9s %9s %9s %12s\n", "checker", "seconds", "peak MB", "flagged", "of hunspell"
         for (i = 1; i <= NR; ++i) {
             split(line[i], f, " ")
             printf "%-14s %9.2f %9.1f %9d %11.2fx\n", f[1], f[2], f[3] / 1024, f[4], f[2] / base
         }
     }' "$scratch/results"
