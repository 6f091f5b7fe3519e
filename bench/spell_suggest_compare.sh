#!/usr/bin/env bash
# Suggestion quality and speed of vlspell-check --correct against hunspell -a and aspell -a.
#
# Pairs: codespell's list of common misspellings (the codespell package), kept where the
# correction is one word of hunspell's en_US expanded with unmunch and the misspelling is no
# word of it in any capitalisation; PAIRS of them drawn with a fixed seed. Our dictionary is
# the expanded list compiled with our English suggestion sources (spell/data/en); hunspell runs
# on its real en_US and on the same list as a plain .dic (with en_US's TRY line), aspell on the
# same list as a master. For each checker: the share of pairs whose correction comes first
# (top 1) and among the first five (top 5), and the time per misspelt word of a run over all of
# them. Then the time per word of suggestions from user dictionaries of 1k and 10k words.
#
# usage: bench/spell_suggest_compare.sh [BUILD_DIR] [PAIRS]   (defaults: build, 400)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${1:-$here/../build}"
pairs="${2:-400}"
codespell=/usr/lib/python3/dist-packages/codespell_lib/data/dictionary.txt
for tool in unmunch hunspell aspell python3; do
    command -v "$tool" >/dev/null || { echo "spell_suggest_compare: $tool is missing" >&2; exit 1; }
done
[ -f "$codespell" ] || { echo "spell_suggest_compare: codespell's list is missing" >&2; exit 1; }
[ -x "$build/bin/vlspell-check" ] || { echo "spell_suggest_compare: no $build/bin/vlspell-check" >&2; exit 1; }

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
unmunch /usr/share/hunspell/en_US.dic /usr/share/hunspell/en_US.aff 2>/dev/null | sort -u \
    > "$scratch/words"
"$build/bin/vlspell-mkdict" --engine 16 --code en --suggest "$here/../spell/data/en" \
    -o "$scratch/corvaneen1.dic" "$scratch/words" >/dev/null
# The same list for hunspell (a plain .dic with en_US's SET and TRY) and aspell (a master).
mkdir -p "$scratch/plain"
{ wc -l < "$scratch/words"; cat "$scratch/words"; } > "$scratch/plain/list.dic"
grep -E '^(SET|TRY) ' /usr/share/hunspell/en_US.aff > "$scratch/plain/list.aff"
aspell --lang=en --encoding=utf-8 create master "$scratch/list.rws" < "$scratch/words"

# Misspellings of our own misspelling table are left out: they would measure the table only.
python3 - "$codespell" "$scratch/words" "$pairs" "$here/../spell/data/en/misspellings.txt" \
    > "$scratch/pairs" <<'PY'
import random, sys
words = set(w.rstrip("\n") for w in open(sys.argv[2], encoding="utf-8"))
ours = set(l.split()[0] for l in open(sys.argv[4]) if l.strip() and not l.startswith("#"))
lower = set(w.lower() for w in words)
found = []
for line in open(sys.argv[1], encoding="utf-8"):
    if "->" not in line:
        continue
    wrong, right = line.rstrip("\n").split("->", 1)
    right = right.split(",")[0].strip()
    wrong = wrong.strip()
    if wrong in ours or not wrong.isalpha() or " " in right or right not in words or wrong.lower() in lower:
        continue
    found.append((wrong, right))
random.Random(36).shuffle(found)
for wrong, right in found[: int(sys.argv[3])]:
    print(wrong, right)
PY
cut -d' ' -f1 "$scratch/pairs" > "$scratch/wrong"

# Each checker's suggestions, one line per misspelling: "WORD: S1, S2, ...".
ours() {
    "$build/bin/vlspell-check" --dir "$scratch" --lang 1 --correct < "$scratch/wrong"
}
ispell_lines() {  # the -a output as "WORD: S1, S2"
    python3 -c '
import sys
words = [w.rstrip("\n") for w in open(sys.argv[1])]
out, i = [], 0
for line in sys.stdin:
    line = line.rstrip("\n")
    if line.startswith("@") or line == "":
        continue
    if line[0] in "&":
        head, sugg = line.split(": ", 1)
        out.append(head.split()[1] + ": " + sugg)
    elif line[0] in "#":
        out.append(line.split()[1] + ":")
    elif line[0] in "*+-":
        out.append(words[len(out)] + ":")
print("\n".join(out))
' "$scratch/wrong"
}
hunspell_real() { hunspell -a -d en_US < "$scratch/wrong" | ispell_lines; }
hunspell_list() { hunspell -a -d "$scratch/plain/list" < "$scratch/wrong" | ispell_lines; }
aspell_list() {
    aspell -a --lang=en --master="$scratch/list.rws" --encoding=utf-8 < "$scratch/wrong" | ispell_lines
}

score() {  # score NAME FUNCTION
    local start end
    start=$(date +%s.%N)
    "$2" > "$scratch/out.$1"
    end=$(date +%s.%N)
    python3 - "$scratch/pairs" "$scratch/out.$1" "$1" "$start" "$end" <<'PY'
import sys
pairs = [l.split() for l in open(sys.argv[1])]
got = {}
for line in open(sys.argv[2]):
    word, _, rest = line.rstrip("\n").partition(":")
    got.setdefault(word, [s.strip() for s in rest.split(",") if s.strip()])
top1 = sum(1 for w, r in pairs if got.get(w, [])[:1] == [r])
top5 = sum(1 for w, r in pairs if r in got.get(w, [])[:5])
n = len(pairs)
ms = (float(sys.argv[5]) - float(sys.argv[4])) * 1000 / n
print(f"{sys.argv[3]:<22} top1 {100*top1/n:5.1f}%  top5 {100*top5/n:5.1f}%  {ms:7.3f} ms/word")
PY
}

echo "pairs: $(wc -l < "$scratch/pairs") of codespell's list"
score vlspell ours
score hunspell-en_US hunspell_real
score hunspell-list hunspell_list
score aspell-list aspell_list

# Suggestions from user dictionaries: a main dictionary that lacks the words, the words in user
# dictionary 0, a misspelt form of each asked for.
for n in 1000 10000; do
    python3 - "$scratch/words" "$n" "$scratch/user$n" "$scratch/user$n.wrong" <<'PY'
import random, sys
rng = random.Random(n := int(sys.argv[2]))
words = [w.rstrip("\n") for w in open(sys.argv[1]) if w.strip().isalpha() and len(w) > 5]
rng.shuffle(words)
chosen = words[:n]
open(sys.argv[3], "w").write("\n".join(chosen) + "\n")
with open(sys.argv[4], "w") as out:
    for w in chosen[:200]:
        i = rng.randrange(len(w) - 1)
        out.write(w[:i] + w[i + 1] + w[i] + w[i + 2:] + "\n")
PY
    mkdir -p "$scratch/u$n"
    printf 'zzzz\n' > "$scratch/u$n/main"
    "$build/bin/vlspell-mkdict" --engine 16 --code en -o "$scratch/u$n/corvaneen1.dic" \
        "$scratch/u$n/main" >/dev/null
    start=$(date +%s.%N)
    "$build/bin/vlspell-check" --dir "$scratch/u$n" --lang 1 --user-add-file "$scratch/user$n" \
        --correct < "$scratch/user$n.wrong" > "$scratch/u$n/out"
    end=$(date +%s.%N)
    found=$(python3 -c '
import sys
w = [l.strip() for l in open(sys.argv[1])][:200]
o = [l.rstrip("\n").partition(":")[2] for l in open(sys.argv[2]) if ":" in l]
print(sum(1 for a, b in zip(w, o) if a in [s.strip() for s in b.split(",")]))' \
        "$scratch/user$n" "$scratch/u$n/out")
    python3 -c "import sys; print(f'user dictionary {sys.argv[1]:>5} words: {sys.argv[4]}/200 found, ' \
        f'{(float(sys.argv[3]) - float(sys.argv[2])) * 1000 / 200:.3f} ms/word (with the adds)')" \
        "$n" "$start" "$end" "$found"
done
